#include "app/ui/home/home_page.h"

#include "app/core/guarded_task.h"
#include "app/ui/home/ask_logout_choice.h"
#include "app/ui/home/home_state.h"
#include "app/ui/home/home_style.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome;

QString phaseText(const SessionStatus &status)
{
    switch (status.phase()) {
    case SessionPhase::starting:
        return QStringLiteral("сеанс запускается");
    case SessionPhase::running:
        return status.runningFromCache()
                   ? QStringLiteral("сеанс работает из кэша этого компьютера, ждёт связи")
                   : QStringLiteral("сеанс работает, все службы аккаунта запущены");
    case SessionPhase::failed:
        return QStringLiteral("сеанс не запустился: ") + status.failureText();
    case SessionPhase::ended:
        return QStringLiteral("сеанс завершён");
    }
    return {};
}

QString resetText(RegistrationReset reason)
{
    switch (reason) {
    case RegistrationReset::none:
        return {};
    case RegistrationReset::newDevice:
        return QStringLiteral("Этот компьютер зарегистрирован как новое устройство.");
    case RegistrationReset::keysLost:
        return QStringLiteral("Ключи этого компьютера были утеряны: он зарегистрирован заново.");
    case RegistrationReset::signedInElsewhere:
        return QStringLiteral("Вход выполнен с другого компьютера: этот зарегистрирован заново.");
    }
    return {};
}

} // namespace

QString describeSession(const QString &accountId, const SessionStatus &status,
                        const SessionSteps &steps)
{
    QStringList lines;
    lines << QStringLiteral("Аккаунт %1: %2.").arg(accountId, phaseText(status));
    if (status.unlinkedDevice())
        lines << QStringLiteral("Этот компьютер ждёт привязки к аккаунту.");
    if (const QString reset = resetText(status.registrationReset()); !reset.isEmpty())
        lines << reset;
    if (status.inviteFailures().count > 0)
        lines << QStringLiteral("Не удалось принять приглашений: %1 (%2)")
                     .arg(status.inviteFailures().count)
                     .arg(status.inviteFailures().firstText);
    if (status.fetchFailures().count > 0)
        lines << QStringLiteral("Не загрузились группы: %1 (%2)")
                     .arg(status.fetchFailures().count)
                     .arg(status.fetchFailures().firstText);
    if (status.archiveOffer())
        lines << QStringLiteral("Архив сообщений на сервере можно включить.");
    if (status.archivePasswordPrompt())
        lines << QStringLiteral("Для архива нужен пароль аккаунта.");
    for (const SessionStep &step : steps.steps()) {
        QString line =
            QStringLiteral("• ") + step.name + QStringLiteral(" — ") + stepStateLabel(step.state);
        if (step.state != StepState::running)
            line += QStringLiteral(", %1 мс").arg(step.took.count() / 1000);
        if (!step.detail.isEmpty())
            line += QStringLiteral(" (") + step.detail + QLatin1Char(')');
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

HomePage::HomePage(HomeState *state, LogoutChooser chooser, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_chooser(chooser ? std::move(chooser) : LogoutChooser(askLogoutChoice))
{
    m_state->setParent(this);
    auto *layout = new QVBoxLayout(this);
    const int margin = st.sessionPage.margin;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(st.sessionPage.spacing);
    auto *title = new QLabel(QStringLiteral("Вы вошли"), this);
    QFont font = title->font();
    font.setPointSize(st.sessionPage.headingPointSize);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    m_body = new QLabel(this);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAccessibleName(title->text());

    auto *actions = new QHBoxLayout;
    actions->setSpacing(st.sessionPage.actionSpacing);
    m_retry = new FilledButton(QStringLiteral("Повторить"), this);
    m_signOut = new TextButton(QStringLiteral("Выйти…"), this);
    m_retry->setAccessibleDescription(QStringLiteral("Запустить сеанс ещё раз"));
    m_signOut->setAccessibleDescription(QStringLiteral("Выйти из аккаунта на этом компьютере"));
    actions->addWidget(m_retry);
    actions->addWidget(m_signOut);
    actions->addStretch(1);

    layout->addWidget(title);
    layout->addWidget(m_body);
    layout->addLayout(actions);
    layout->addStretch(1);

    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->refreshAccount(); });
    connect(m_signOut, &QPushButton::clicked, this,
            [this] { spawnGuarded(signOut(), CrashSource::session); });
    connect(m_state, &HomeState::changed, this, &HomePage::refresh);
    refresh();
}

QString HomePage::text() const
{
    return m_body->text();
}

QCoro::Task<void> HomePage::signOut()
{
    QPointer<HomePage> self(this);
    m_signOut->setEnabled(false);
    const std::optional<LogoutChoice> choice = co_await m_chooser(this);
    if (choice && self)
        co_await m_state->signOut(*choice);
    if (!self)
        co_return;
    m_signOut->setEnabled(true);
    if (!m_state->signOutError().isEmpty())
        showSnackText(this, m_state->signOutError());
}

void HomePage::refresh()
{
    const QString text = describeSession(m_state->accountId(), m_state->status(), m_state->steps());
    m_body->setText(text);
    setAccessibleDescription(text);
    m_retry->setVisible(m_state->status().phase() == SessionPhase::failed &&
                        m_state->signOutError().isEmpty());
}

} // namespace kiveta

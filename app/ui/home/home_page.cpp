#include "app/ui/home/home_page.h"

#include "app/chats/users_api.h"
#include "app/core/guarded_task.h"
#include "app/ui/home/ask_logout_choice.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/home_chat_list.h"
#include "app/ui/home/home_chat_menus.h"
#include "app/ui/home/home_state.h"
#include "app/ui/home/home_style.h"
#include "app/ui/home/pane_geometry.h"
#include "app/ui/home/pane_handle.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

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
    , m_users(std::make_unique<UsersApi>(state->stores()->apiClient))
    , m_listWidth(loadChatListWidth(state->stores()->preferences))
{
    m_state->setParent(this);
    UsersApi &users = *m_users;
    m_avatars = new AvatarCache([&users](QString address) { return users.downloadBytes(address); },
                                defaultAvatarCacheOptions(), this);
    m_chatList = new HomeChatList(*m_state, this);
    setAccessibleName(QStringLiteral("Вы вошли"));

    m_rail = new QWidget(this);
    m_rail->setAccessibleName(QStringLiteral("Боковая панель"));
    m_list = new ChatListView(m_chatList->model(), m_avatars, m_chatList->ownDeviceId(), this);
    // The rows are painted over the window colour; the list's empty end matches them.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_chatMenus = new HomeChatMenus(*m_state, m_list, this, m_avatars);

    m_chatPane = new QWidget(this);
    m_chatPane->setAccessibleName(QStringLiteral("Чат"));
    auto *placeholder = new QLabel(QStringLiteral("Выберите чат"), m_chatPane);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    auto *paneLayout = new QVBoxLayout(m_chatPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(placeholder, 1);

    m_handle = new PaneHandle(this);
    connect(m_handle, &PaneHandle::dragStarted, this, [this](int x) {
        m_dragStartWidth = paneGeometry(width(), m_listWidth, false).listWidth;
        m_dragStartX = x;
    });
    connect(m_handle, &PaneHandle::dragMoved, this, [this](int x) {
        m_listWidth = draggedChatListWidth(m_dragStartWidth, m_dragStartX, x,
                                           paneGeometry(width(), m_listWidth, false).content);
        placePanes();
    });
    // Saved once per drag, not on every move.
    connect(m_handle, &PaneHandle::dragFinished, this, [this] {
        spawnGuarded(saveChatListWidth(m_state->stores()->preferences, m_listWidth),
                     CrashSource::session);
    });

    m_session = new QWidget(this);
    auto *layout = new QVBoxLayout(m_session);
    const int margin = st.sessionPage.margin;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(st.sessionPage.spacing);
    auto *title = new QLabel(QStringLiteral("Вы вошли"), m_session);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    m_body = new QLabel(m_session);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body->setForegroundRole(QPalette::PlaceholderText);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(st.sessionPage.actionSpacing);
    m_retry = new FilledButton(QStringLiteral("Повторить"), m_session);
    m_signOut = new TextButton(QStringLiteral("Выйти…"), m_session);
    m_retry->setAccessibleDescription(QStringLiteral("Запустить сеанс ещё раз"));
    m_signOut->setAccessibleDescription(QStringLiteral("Выйти из аккаунта на этом компьютере"));
    actions->addWidget(m_retry);
    actions->addWidget(m_signOut);
    actions->addStretch(1);

    layout->addWidget(title);
    layout->addWidget(m_body);
    layout->addLayout(actions);

    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->refreshAccount(); });
    connect(m_signOut, &QPushButton::clicked, this,
            [this] { spawnGuarded(signOut(), CrashSource::session); });
    connect(m_state, &HomeState::changed, this, &HomePage::refresh);
    connect(m_state, &HomeState::changed, this,
            [this] { m_list->setOwnDeviceId(m_chatList->ownDeviceId()); });
    refresh();
    placePanes();
}

HomePage::~HomePage() = default;

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanes();
}

void HomePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PaneGeometry g = paneGeometry(width(), m_listWidth, false);
    const int left = PaneSizes::railWidth + PaneSizes::railDivider;
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, 0, PaneSizes::railWidth, height()),
                     palette().color(QPalette::AlternateBase));
    painter.fillRect(QRect(PaneSizes::railWidth, 0, PaneSizes::railDivider, height()),
                     palette().color(QPalette::Mid));
    if (g.twoPanes)
        painter.fillRect(QRect(left + g.listWidth, 0, PaneSizes::gap, height()),
                         palette().color(QPalette::Mid));
}

void HomePage::placePanes()
{
    // No chat opens yet: the chat pane shows beside the list, or not at all in one pane.
    const PaneGeometry g = paneGeometry(width(), m_listWidth, false);
    const int left = PaneSizes::railWidth + PaneSizes::railDivider;
    m_rail->setGeometry(0, 0, PaneSizes::railWidth, height());
    const int sessionWidth = g.chatVisible ? g.chatWidth : g.listWidth;
    const int sessionHeight = std::min(m_session->heightForWidth(sessionWidth), height() / 2);
    const int listHeight = g.chatVisible ? height() : height() - sessionHeight;
    m_list->setGeometry(left, 0, g.listWidth, listHeight);
    m_list->setVisible(g.listVisible);
    m_chatPane->setGeometry(left + g.chatLeft, 0, g.chatWidth, height() - sessionHeight);
    m_chatPane->setVisible(g.chatVisible);
    m_session->setGeometry(g.chatVisible ? left + g.chatLeft : left, height() - sessionHeight,
                           sessionWidth, sessionHeight);
    m_handle->setGeometry(left + g.handleLeft, 0, PaneSizes::handleWidth, height());
    m_handle->setVisible(g.handleVisible);
    m_handle->raise();
    update();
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
    const bool retry =
        m_state->status().phase() == SessionPhase::failed && m_state->signOutError().isEmpty();
    const bool moved = text != m_body->text() || retry != m_retry->isVisibleTo(m_session);
    m_body->setText(text);
    setAccessibleDescription(text);
    m_retry->setVisible(retry);
    if (moved)
        placePanes();
}

} // namespace kiveta

/*
 * Puts a session's state into words and shows them on a card with a coloured mark. The same
 * helpers feed describeSession, which gives the whole session as one text, and setSession, which
 * spreads it over labels. That text also serves as the card's memory: setSession rebuilds only
 * when it or the retry flag has changed. The background and the mark are painted by the card
 * itself from the phase kept by setSession.
 */
#include "app/ui/home/session_card.h"

#include "app/session/session_starter.h"
#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/filled_button.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.sessionCard;

// Starts in lower case because describeSession puts it after the account name and a colon; the
// card capitalises it for its heading.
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
    // Reached only by a value outside the listed phases. With no default in the switch, compilers
    // can warn when a new phase is left out.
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

// What the session needs from the user or tells about its start, one line each.
QStringList sessionNotes(const SessionStatus &status)
{
    QStringList lines;
    if (status.unlinkedDevice())
        lines << QStringLiteral("Этот компьютер ждёт привязки к аккаунту.");
    // The reason none gives an empty text, which must not become a blank line among the notes.
    if (const QString reset = resetText(status.registrationReset()); !reset.isEmpty())
        lines << reset;
    // The failure text is filled in last, so a percent sign with a digit inside it isn't taken for
    // a placeholder.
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
    return lines;
}

QString stepTime(const SessionStep &step)
{
    // A running step has no final time yet, so its label stands alone.
    if (step.state == StepState::running)
        return stepStateLabel(step.state);
    // Whole division drops the rest: a count of 1999 reads as 1 мс and anything below 1000 as 0
    // мс.
    return QStringLiteral("%1, %2 мс").arg(stepStateLabel(step.state)).arg(step.took.count() / 1000);
}

QString capitalised(QString text)
{
    // An empty string has no first character to write to.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// Whatever the card shows, apart from the retry button, has to appear in this text too. setSession
// compares it with the previous one, so a detail left out here would change without the card
// following.
QString describeSession(const QString &accountId, const SessionStatus &status,
                        const SessionSteps &steps)
{
    QStringList lines;
    // Both values go in through one arg call, which replaces them in a single pass, so
    // placeholders inside the account or the failure text stay as they are.
    lines << QStringLiteral("Аккаунт %1: %2.").arg(accountId, phaseText(status));
    lines << sessionNotes(status);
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

// The step grid is built on m_steps, so m_steps must stay declared before m_stepRows: members are
// initialised in the order of their declaration. Every widget has a Qt parent and needs no
// destructor here.
SessionCard::SessionCard(QWidget *parent)
    : QWidget(parent)
    , m_state(new QLabel(this))
    , m_account(new QLabel(this))
    , m_notes(new QLabel(this))
    , m_steps(new QWidget(this))
    , m_stepRows(new QGridLayout(m_steps))
    , m_retry(new FilledButton(QStringLiteral("Повторить"), this))
{
    setAccessibleName(QStringLiteral("Сеанс"));
    auto *layout = new QVBoxLayout(this);
    // The wider left margin keeps a column free of labels, where paintEvent draws the mark.
    layout->setContentsMargins(st.padding + st.dotSize + st.spacing, st.padding, st.padding,
                               st.padding);
    layout->setSpacing(st.spacing / 2);
    QFont heading = m_state->font();
    heading.setPixelSize(st.titlePixelSize);
    heading.setWeight(QFont::DemiBold);
    m_state->setFont(heading);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_account->setForegroundRole(QPalette::PlaceholderText);
    m_account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_stepRows->setContentsMargins(0, st.spacing, 0, 0);
    m_stepRows->setHorizontalSpacing(st.spacing);
    m_stepRows->setVerticalSpacing(st.spacing / 3);
    m_stepRows->setColumnStretch(0, 1);
    m_retry->setAccessibleDescription(QStringLiteral("Запустить сеанс ещё раз"));
    // The card passes the wish on and starts nothing itself.
    connect(m_retry, &QPushButton::clicked, this, &SessionCard::retryAsked);

    layout->addWidget(m_state);
    layout->addWidget(m_account);
    layout->addWidget(m_notes);
    layout->addWidget(m_steps);
    layout->addSpacing(st.spacing / 2);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
}

void SessionCard::setSession(const QString &accountId, const SessionStatus &status,
                             const SessionSteps &steps, bool retry)
{
    // The home state reports every change of the chat list too; the card follows only its own.
    const QString description = describeSession(accountId, status, steps);
    // isVisibleTo tells whether the button would show with the card, so the comparison also works
    // while the card is hidden; isVisible would be false then. On a new card the stored
    // description is empty and the new one never is, so the first call always fills it.
    if (description == accessibleDescription() && retry == m_retry->isVisibleTo(this))
        return;
    m_phase = status.phase();
    m_fromCache = status.runningFromCache();
    m_state->setText(capitalised(phaseText(status)));
    m_account->setText(QStringLiteral("Аккаунт ") + accountId);
    const QStringList notes = sessionNotes(status);
    m_notes->setText(notes.join(QLatin1Char('\n')));
    // A hidden label takes no room in the layout, so a session without notes leaves no gap.
    m_notes->setVisible(!notes.isEmpty());

    // takeAt gives up the layout item but leaves its widget alive as a child of m_steps, so both
    // are deleted. Otherwise old labels would stay visible under the new rows.
    while (QLayoutItem *item = m_stepRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Counts grid rows, not steps, because a detail takes a row of its own: two steps of which the
    // first has a detail fill rows 0 to 2.
    int row = 0;
    for (const SessionStep &step : steps.steps()) {
        auto *name = new QLabel(step.name, m_steps);
        name->setWordWrap(true);
        auto *time = new QLabel(stepTime(step), m_steps);
        time->setAlignment(Qt::AlignRight | Qt::AlignTop);
        if (step.state == StepState::failed) {
            // The error colour comes from AppPalette and is set on this label's own copy of the
            // palette, while the other times simply use an existing palette role.
            QPalette failed = time->palette();
            failed.setColor(QPalette::WindowText, AppPalette::of(palette()).error);
            time->setPalette(failed);
        } else {
            time->setForegroundRole(QPalette::PlaceholderText);
        }
        m_stepRows->addWidget(name, row, 0);
        m_stepRows->addWidget(time, row, 1);
        ++row;
        if (!step.detail.isEmpty()) {
            auto *detail = new QLabel(step.detail, m_steps);
            detail->setWordWrap(true);
            detail->setForegroundRole(QPalette::PlaceholderText);
            QFont small = detail->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            detail->setFont(small);
            // Spans both columns, so a long detail wraps over the full width and not just below
            // the name.
            m_stepRows->addWidget(detail, row, 0, 1, 2);
            ++row;
        }
    }
    m_steps->setVisible(row > 0);
    m_retry->setVisible(retry);
    // Stored for the next call to compare with, as well as for assistive tools.
    setAccessibleDescription(description);
    // New label texts repaint the labels, but the mark belongs to the card's own painting and
    // needs this request.
    update();
}

void SessionCard::paintEvent(QPaintEvent *)
{
    // Read anew at each paint, so a changed palette shows without another setSession.
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.container);
    painter.drawRoundedRect(QRectF(rect()), st.radius, st.radius);
    // Before the first setSession the default phase gives the starting mark. The cache flag
    // matters only while running, where it tells a session waiting for the connection from a fully
    // working one.
    switch (m_phase) {
    case SessionPhase::running:
        painter.setBrush(QColor(QRgb(m_fromCache ? st.cacheMark : st.runningMark)));
        break;
    case SessionPhase::failed:
        painter.setBrush(colours.error);
        break;
    case SessionPhase::starting:
        painter.setBrush(colours.primary);
        break;
    case SessionPhase::ended:
        painter.setBrush(colours.secondaryText);
        break;
    }
    // Half the height of one text line below the top padding, so the mark stays beside the first
    // line when the heading wraps.
    const qreal y = st.padding + m_state->fontMetrics().height() / 2.0;
    painter.drawEllipse(QPointF(st.padding + st.dotSize / 2.0, y), st.dotSize / 2.0,
                        st.dotSize / 2.0);
}

} // namespace kiveta

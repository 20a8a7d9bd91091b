/*
 * Chooses what the chats section shows and carries out what its notices and panels ask for. A
 * change of the home state or a rebuilt list runs refresh, which gathers one input, has
 * chatListPaneLayout turn it into a layout, and touches the widgets only when that layout differs
 * from the one shown. The bodies lie over each other in m_stack at one size, and showBody leaves a
 * single one visible. The work that waits runs in coroutines, which check that the pane still
 * exists before they use it again.
 */
#include "app/ui/home/chat_list_pane.h"

#include "app/core/guarded_task.h"
#include "app/ui/home/chat_list_notice.h"
#include "app/ui/home/chat_list_panel.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/home_chat_list.h"
#include "app/ui/home/home_state.h"
#include "app/ui/home/home_style.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/pull_to_refresh.h"
#include "app/ui/widgets/snack_bar.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.panel;

// Shared by the noMatch and ready panels, whose buttons both end in findPersonRequested.
const QString kFindPerson = QStringLiteral("Найти собеседника");

// The values run icon, title, text and button label. The bodies without a panel are listed by name
// and not put under a default, so a compiler can warn when a new body is not handled here; they
// give empty content, which refresh does not ask for.
ChatListPanelContent panelContent(const ChatListPaneLayout &layout)
{
    switch (layout.body) {
    case ChatListBody::stateLost:
        return {std::nullopt, QString(),
                QStringLiteral("Данные на этом устройстве не открываются: ключ утерян. Начните "
                               "заново — история вернётся из архива, а в чаты вас вернут "
                               "собеседники."),
                QStringLiteral("Начать заново")};
    case ChatListBody::error:
        return {layout.error.noConnection ? LineIcon::cloudOff : LineIcon::errorOutline,
                layout.error.title, layout.error.explanation, QStringLiteral("Повторить")};
    case ChatListBody::noMatch:
        return {LineIcon::searchOff, QStringLiteral("Ничего не нашлось"),
                QStringLiteral("Ищем по названиям чатов и именам, не по тексту сообщений."),
                layout.findPerson ? kFindPerson : QString()};
    case ChatListBody::ready:
        // A count that is not known leaves the text empty and is not shown as 0; a known 5 reads
        // "Прекеев на сервере: 5".
        return {LineIcon::verifiedUser, QStringLiteral("Всё готово — можно общаться"),
                layout.keyPackages
                    ? QStringLiteral("Прекеев на сервере: ") + QString::number(*layout.keyPackages)
                    : QString(),
                kFindPerson};
    case ChatListBody::offline:
        return {LineIcon::cloudOff, QStringLiteral("Связи с сервером нет"),
                QStringLiteral("На этом устройстве не запомнено ни одного чата — показать пока "
                               "нечего. Список появится, как только связь вернётся."),
                QString()};
    case ChatListBody::progress:
    case ChatListBody::nothing:
    case ChatListBody::list:
        break;
    }
    return {};
}

// What the e-mail notice opens until the confirmation screen exists: it says so plainly.
QCoro::Task<void> showEmailConfirmationMissing(QWidget *context, QString email)
{
    // The address is captured by value, so the builder does not depend on this coroutine's
    // parameter. The labels and the button belong to the content and the content to the dialog, so
    // all of them go when the dialog does.
    DialogBuilder builder = [email](QDialog &dialog) -> QWidget * {
        auto *content = new QWidget(&dialog);
        auto *layout = new QVBoxLayout(content);
        auto *title = new QLabel(QStringLiteral("Подтверждение почты"), content);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        auto *text = new QLabel(QStringLiteral("Код для %1 в этой версии программы ещё не "
                                               "запросить: экран подтверждения не готов.")
                                    .arg(email),
                                content);
        text->setWordWrap(true);
        auto *close = new FilledButton(QStringLiteral("Закрыть"), content);
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addWidget(close);
        dialog.setAccessibleName(title->text());
        return content;
    };
    co_await showAppDialog(std::move(builder), context);
}

} // namespace

ChatListPane::ChatListPane(HomeState &state, HomeChatList &chatList, ChatListView *view,
                           QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_chatList(chatList)
    , m_view(view)
{
    setAccessibleName(QStringLiteral("Чаты"));
    m_noticeBox = new QWidget(this);
    m_noticeBox->setAccessibleName(QStringLiteral("Уведомления"));
    m_noticeLayout = new QVBoxLayout(m_noticeBox);
    m_noticeLayout->setContentsMargins(0, 0, 0, 0);
    m_noticeLayout->setSpacing(1);

    // Every body keeps the pane's size while hidden, so the list's width is known before it
    // shows.
    m_stack = new QWidget(this);
    // The stack has no layout of its own; eventFilter sizes the bodies whenever it is resized.
    m_stack->installEventFilter(this);

    m_progress = new QWidget(m_stack);
    m_progress->setAccessibleName(QStringLiteral("Устройство готовится"));
    auto *progressLayout = new QVBoxLayout(m_progress);
    progressLayout->addWidget(new ProgressRing(st.progressSize, st.progressStroke, m_progress), 0,
                              Qt::AlignCenter);
    m_nothing = new QWidget(m_stack);

    m_failurePanel = new ChatListPanel(m_stack);
    connect(m_failurePanel, &ChatListPanel::actionClicked, this, &ChatListPane::onPanelAction);

    // Both pull areas run the same refresh, so pulling an empty panel asks for the same as pulling
    // the list.
    const auto refresh = [this] { return pullToRefresh(); };
    m_listRefresh = new PullToRefresh(view, refresh, m_stack);

    // The empty panels scroll too, so that pulling works on them as on the list.
    auto *emptyScroll = new QScrollArea;
    emptyScroll->setFrameShape(QFrame::NoFrame);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    emptyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    emptyScroll->viewport()->setBackgroundRole(QPalette::Window);
    // Made without a parent because setWidget hands it to the scroll area, which deletes it.
    m_emptyPanel = new ChatListPanel;
    emptyScroll->setWidget(m_emptyPanel);
    connect(m_emptyPanel, &ChatListPanel::actionClicked, this, &ChatListPane::onPanelAction);
    m_emptyRefresh = new PullToRefresh(emptyScroll, refresh, m_stack);

    // A body missing here would be neither sized nor hidden. The failure panel goes in without a
    // PullToRefresh around it, so it answers to its button and not to a pull.
    m_bodies = {m_progress, m_nothing, m_failurePanel, m_listRefresh, m_emptyRefresh};

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_noticeBox);
    layout->addWidget(m_stack, 1);

    // Connected only now, as refresh uses the widgets made above. The signals tell of later
    // changes, so the call after them puts in the first layout.
    connect(&m_state, &HomeState::changed, this, &ChatListPane::refresh);
    connect(&m_chatList, &HomeChatList::rebuilt, this, &ChatListPane::refresh);
    refresh();
}

// Collects what the layout depends on into one value, so that refresh can compare results and not
// follow single changes. The clock is read here as well: nothing in the pane runs on a timer, so a
// layout that depends on the time changes at the next signal.
ChatListPaneInput ChatListPane::input() const
{
    const SessionStatus &status = m_state.status();
    const HomeChatsState &chats = m_state.chats().state();
    ChatListPaneInput in;
    in.phase = status.phase();
    in.failure = status.failure();
    in.failureText = status.failureText();
    in.unlinked = status.unlinkedDevice().has_value();
    in.bundle = m_state.bundle();
    in.hasChats = m_chatList.hasChats();
    in.searchActive = m_chatList.searching();
    in.registrationReset = status.registrationReset();
    in.unparsedInvites = status.inviteFailures().count;
    in.catchUps = status.fetchFailures();
    in.logReport = m_state.stores()->messages.logReport();
    in.keyUpdateFailures = int(chats.rotationRefused.size());
    in.ownUser = m_state.ownProfile();
    in.emailNoticeHidden = m_state.emailNoticeHidden();
    in.now = QDateTime::currentDateTime();
    return in;
}

void ChatListPane::refresh()
{
    const ChatListPaneLayout layout = chatListPaneLayout(input());
    // Without m_shownOnce, a first layout equal to a default one would count as already shown and
    // no body would be chosen.
    if (m_shownOnce && layout == m_layout)
        return;
    // Notices are compared apart from the body: when only the body changes, their widgets stay and
    // keep the keyboard focus.
    const bool noticesMoved = !m_shownOnce || layout.notices != m_layout.notices;
    m_shownOnce = true;
    m_layout = layout;
    if (noticesMoved)
        showNotices(layout.notices);
    switch (layout.body) {
    case ChatListBody::progress:
        showBody(m_progress);
        break;
    case ChatListBody::nothing:
        showBody(m_nothing);
        break;
    case ChatListBody::stateLost:
    case ChatListBody::error:
        // The content goes in before the body is shown, so the panel does not appear with the
        // words of an earlier state. A lost state and an error share this panel, so its content is
        // set anew for either.
        m_failurePanel->setContent(panelContent(layout));
        showBody(m_failurePanel);
        break;
    case ChatListBody::list:
        showBody(m_listRefresh);
        break;
    case ChatListBody::noMatch:
    case ChatListBody::ready:
    case ChatListBody::offline:
        m_emptyPanel->setContent(panelContent(layout));
        showBody(m_emptyRefresh);
        break;
    }
}

void ChatListPane::showNotices(const QList<ChatListNoticeItem> &notices)
{
    // A notice may be going away from inside its own button's click.
    for (ChatListNotice *notice : std::as_const(m_notices)) {
        // Leaving the layout and hiding take effect at once, while deletion waits for the event
        // loop. The way here can lead from closeClicked through HomeState and refresh, so a plain
        // delete would destroy the button whose click handler is still running.
        m_noticeLayout->removeWidget(notice);
        notice->hide();
        notice->deleteLater();
    }
    m_notices.clear();
    for (const ChatListNoticeItem &item : notices) {
        // Only the e-mail notice can be tapped as a whole.
        const bool email = item.kind == ChatListNoticeKind::email;
        auto *notice =
            new ChatListNotice(item.text, item.warning, item.closable, email, m_noticeBox);
        if (item.kind == ChatListNoticeKind::registrationReset) {
            connect(notice, &ChatListNotice::closeClicked, this,
                    [this] { m_state.dismissRegistrationReset(); });
        } else if (email) {
            connect(notice, &ChatListNotice::closeClicked, this,
                    [this] { m_state.hideEmailNotice(); });
            connect(notice, &ChatListNotice::tapped, this, [this] {
                // The profile is read at the moment of the tap and not when the notice was made,
                // as it may have changed or gone since. Without a profile the tap does nothing; a
                // profile without an address opens the dialog with an empty one.
                const std::optional<UserRecord> &user = m_state.ownProfile();
                if (user)
                    spawnGuarded(openEmailConfirmation(user->email.value_or(QString())),
                                 CrashSource::widget);
            });
        }
        m_noticeLayout->addWidget(notice);
        m_notices.append(notice);
        // The keyboard reaches the notices where they stand, before the list.
        QWidget *before = m_view->previousInFocusChain();
        if (email) {
            QWidget::setTabOrder(before, notice);
            before = notice;
        }
        if (notice->closeButton())
            QWidget::setTabOrder(before, notice->closeButton());
    }
    // Hidden when empty, so the box takes no height above the body.
    m_noticeBox->setVisible(!notices.isEmpty());
}

QList<ChatListNotice *> ChatListPane::notices() const
{
    return m_notices;
}

// The empty panel is compared through its wrapper, because the body shown is m_emptyRefresh and
// not the panel inside it. Progress, nothing and the list give null, so callers must check.
ChatListPanel *ChatListPane::panel() const
{
    if (m_current == m_failurePanel)
        return m_failurePanel;
    if (m_current == m_emptyRefresh)
        return m_emptyPanel;
    return nullptr;
}

void ChatListPane::showBody(QWidget *body)
{
    m_current = body;
    for (QWidget *each : std::as_const(m_bodies))
        each->setVisible(each == body);
}

bool ChatListPane::eventFilter(QObject *watched, QEvent *event)
{
    // The event arrives when the stack already has its new size, so rect() is the size to use. It
    // is only watched, not consumed, and the stack still handles it.
    if (watched == m_stack && event->type() == QEvent::Resize) {
        for (QWidget *each : std::as_const(m_bodies))
            each->setGeometry(m_stack->rect());
        // A hidden body lays out only when shown; the list's size is wanted before.
        m_view->setGeometry(m_stack->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void ChatListPane::onPanelAction()
{
    // Decides by the body shown and not by the panel that sent the click, since one panel serves
    // several bodies: the same button starts over when the state is lost and tries again after an
    // error.
    switch (m_layout.body) {
    case ChatListBody::stateLost:
        spawnGuarded(m_state.startOver(), CrashSource::session);
        break;
    case ChatListBody::error:
        m_state.refreshAccount();
        break;
    case ChatListBody::noMatch:
    case ChatListBody::ready:
        emit findPersonRequested();
        break;
    case ChatListBody::progress:
    case ChatListBody::nothing:
    case ChatListBody::list:
    case ChatListBody::offline:
        break;
    }
}

QCoro::Task<void> ChatListPane::pullToRefresh()
{
    // The pane may be deleted while the request is under way, so self is checked before this is
    // used again. A result without a text means there is nothing to report, and no snack bar
    // shows.
    const QPointer<ChatListPane> self(this);
    const std::optional<QString> failed = co_await m_state.chats().pullToRefresh();
    if (self && failed)
        showSnackText(this, *failed);
}

QCoro::Task<void> ChatListPane::openEmailConfirmation(QString email)
{
    // The dialog can outlive the pane, hence the check afterwards. How the dialog was closed is
    // not looked at: the own record is read again in either case. The address is taken by value,
    // as a coroutine may run on after its caller's string is gone.
    const QPointer<ChatListPane> self(this);
    co_await showEmailConfirmationMissing(this, email);
    if (self)
        m_state.reloadOwnProfile();
}

} // namespace kiveta

#pragma once
// The body of the chats section: the notices about the session at the top, then the chat list
// that refreshes when pulled, or in its place the ready, nothing-found or offline panel, the
// progress of a start under way, or the panel of a start that failed. It follows the home state
// and forwards what the user asks for to it.

#include "app/ui/home/chat_list_pane_layout.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace kiveta {

class ChatListNotice;
class ChatListPanel;
class ChatListView;
class HomeChatList;
class HomeState;
class PullToRefresh;

class ChatListPane : public QWidget
{
    Q_OBJECT
public:
    // The state and the list must outlive the pane; the pane takes the view into itself.
    ChatListPane(HomeState &state, HomeChatList &chatList, ChatListView *view,
                 QWidget *parent = nullptr);

    const ChatListPaneLayout &shown() const { return m_layout; }
    QList<ChatListNotice *> notices() const;
    // The panel of the body shown, when it is one.
    ChatListPanel *panel() const;
    PullToRefresh *listRefresh() const { return m_listRefresh; }

    // The e-mail notice's tap: the confirmation, then the own record again.
    QCoro::Task<void> openEmailConfirmation(QString email);

signals:
    void findPersonRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBody(QWidget *body);
    void refresh();
    ChatListPaneInput input() const;
    void showNotices(const QList<ChatListNoticeItem> &notices);
    void onPanelAction();
    QCoro::Task<void> pullToRefresh();

    HomeState &m_state;
    HomeChatList &m_chatList;
    ChatListView *m_view;
    ChatListPaneLayout m_layout;
    bool m_shownOnce = false;
    QWidget *m_noticeBox;
    QVBoxLayout *m_noticeLayout;
    QList<ChatListNotice *> m_notices;
    QWidget *m_stack;
    QList<QWidget *> m_bodies;
    QWidget *m_current = nullptr;
    QWidget *m_progress;
    QWidget *m_nothing;
    ChatListPanel *m_failurePanel;
    PullToRefresh *m_listRefresh;
    PullToRefresh *m_emptyRefresh;
    ChatListPanel *m_emptyPanel;
};

} // namespace kiveta

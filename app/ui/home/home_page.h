#pragma once
// The root's page for a signed-in account: it runs the account's session through the home state
// and shows the side rail, the chat list and the chat pane at the pane geometry of its width, with
// a handle between the panes that drags the list's width and saves it when the drag ends.
// The rail offers sign-out and, after a failed start, a new try; the chat pane says where a chat
// opens and, at its foot, what the session runs (its state, its start steps with their times,
// what the session needs from the user).

#include "app/core/app_enums.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kiveta {

class AvatarCache;
class ChatListView;
class HomeChatList;
class HomeChatMenus;
class HomeState;
class PaneHandle;
class UsersApi;
class SessionStatus;
class SessionSteps;

// The page's text for the session as it stands.
QString describeSession(const QString &accountId, const SessionStatus &status,
                        const SessionSteps &steps);

class HomePage : public QWidget
{
    Q_OBJECT
public:
    using LogoutChooser = std::function<QCoro::Task<std::optional<LogoutChoice>>(QWidget *)>;

    // The page takes the state as its child.
    explicit HomePage(HomeState *state, LogoutChooser chooser = {}, QWidget *parent = nullptr);
    ~HomePage() override;

    HomeState &state() const { return *m_state; }
    QString text() const;
    // What the sign-out button runs: the question, then the sign-out it chose; a failure shows
    // as a notice.
    QCoro::Task<void> signOut();

    ChatListView &chatList() const { return *m_list; }
    // The chat list's menus and the actions they run.
    HomeChatMenus &chatMenus() const { return *m_chatMenus; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void placePanes();

    HomeState *m_state;
    LogoutChooser m_chooser;
    std::unique_ptr<UsersApi> m_users;
    AvatarCache *m_avatars;
    HomeChatList *m_chatList;
    double m_listWidth;
    // The list's width and the pointer's x where the current drag started.
    double m_dragStartWidth = 0;
    int m_dragStartX = 0;
    QWidget *m_rail;
    ChatListView *m_list;
    HomeChatMenus *m_chatMenus;
    QWidget *m_chatPane;
    PaneHandle *m_handle;
    // The session's heading, text and actions, at the foot of whichever pane shows.
    QWidget *m_session;
    QLabel *m_body;
    QPushButton *m_retry;
    QPushButton *m_signOut;
};

} // namespace kiveta

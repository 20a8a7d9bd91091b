#pragma once
// The root's page for a signed-in account: it runs the account's session through the home state
// and shows the side rail beside the current section. The chats section is the two-pane view:
// the list page (its bar and menu, the search field, the chat list) and the right pane's page
// stack where chats open, with a handle between them that drags the list's width and saves it
// when the drag ends; below 900 px one pane shows at a time. The info and settings sections are
// built on their first visit and kept; settings holds sign-out and what the session runs.

#include "app/core/app_enums.h"
#include "app/ui/home/home_navigation.h"

#include "app/crypto/group_engine.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QStackedWidget;

namespace kiveta {

class AvatarCache;
class ChatListPane;
class ChatListView;
class DesktopNavRail;
class HomeAppBar;
class HomeChatList;
class HomeChatMenus;
class HomeSearchField;
class HomeState;
struct ChatScreenParams;
class PaneHandle;
class RightPaneStack;
class SettingsSection;
class UsersApi;

class HomePage : public QWidget
{
    Q_OBJECT
public:
    using LogoutChooser = std::function<QCoro::Task<std::optional<LogoutChoice>>(QWidget *)>;

    // The page takes the state as its child.
    explicit HomePage(HomeState *state, LogoutChooser chooser = {}, QWidget *parent = nullptr);
    ~HomePage() override;

    HomeState &state() const { return *m_state; }
    // What the session runs, as one text.
    QString text() const;
    // What sign-out runs: the question, then the sign-out it chose; a failure shows as a notice.
    QCoro::Task<void> signOut();

    // Switches the section: leaving the chats keeps the shown chat aside and clears the search,
    // coming back opens the chat kept aside.
    void selectTab(AppTab tab);
    // Opens the chat in the right pane; the chat shown already stays as it is.
    void openChat(const QString &chatId);
    // A chat asked for from outside (a clicked notification): the chats section opens it as soon
    // as the list holds it, unless the user opens another one first.
    void openRequestedChat(const QString &chatId);
    // A person named by a link: the chats section looks them up on the find-a-person screen.
    void openRequestedPerson(const QString &userId);
    // The find-a-person screen in the right pane; a direct chat started there opens once the
    // list holds it.
    void findPerson(std::optional<QString> userId = std::nullopt);

    const HomeNavigation &navigation() const { return m_nav; }
    DesktopNavRail &rail() const { return *m_rail; }
    HomeAppBar &chatsBar() const { return *m_chatsBar; }
    HomeSearchField &search() const { return *m_search; }
    ChatListView &chatList() const { return *m_list; }
    ChatListPane &chatListPane() const { return *m_pane; }
    // The chat list's menus and the actions they run.
    HomeChatMenus &chatMenus() const { return *m_chatMenus; }
    RightPaneStack &rightPane() const { return *m_rightPane; }
    // None until the section was first shown.
    QWidget *section(AppTab tab) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChatsMenu();
    // The list's scroll bar is thin and in the theme's colours.
    void styleScrollBar();
    QWidget *buildSection(AppTab tab);
    void pushPlaceholder(const QString &heading, const QString &text);
    // A topic of the chat shown opens on its own screen over it.
    void pushTopicScreen(const ChatScreenParams &params);
    // Takes the page into the right pane in place of what it shows.
    void pushPage(QWidget *page);
    QCoro::Task<void> openFindPerson(std::optional<QString> userId);
    static QCoro::Task<std::optional<GroupRecord>> showFindPerson(
        QPointer<HomePage> self, std::weak_ptr<GroupEngine> engine,
        std::optional<QString> userId);
    void openRequestedWhenListed();
    // The chat page follows its chat: a new title, and closed once the chat is left or deleted.
    void followShownChat();
    void onPagePopped(QWidget *page);
    void refresh();
    void placePanes();

    HomeState *m_state;
    LogoutChooser m_chooser;
    std::unique_ptr<UsersApi> m_users;
    AvatarCache *m_avatars;
    HomeChatList *m_chatList;
    HomeNavigation m_nav;
    double m_listWidth;
    // The list's width and the pointer's x where the current drag started.
    double m_dragStartWidth = 0;
    int m_dragStartX = 0;
    bool m_signingOut = false;
    DesktopNavRail *m_rail;
    QStackedWidget *m_sections;
    std::map<AppTab, QWidget *> m_built;
    QWidget *m_chats;
    QWidget *m_listPage;
    HomeAppBar *m_chatsBar;
    HomeSearchField *m_search;
    ChatListView *m_list;
    ChatListPane *m_pane;
    HomeChatMenus *m_chatMenus;
    RightPaneStack *m_rightPane;
    PaneHandle *m_handle;
    std::optional<QString> m_requestedChat;
    QAction *m_findPerson = nullptr;
    QAction *m_newGroup = nullptr;
    QAction *m_soloIsland = nullptr;
    SettingsSection *m_settings = nullptr;
};

} // namespace kiveta

#pragma once
// The chat list's menus: a chat's menu, an island's menu and the sheet of the island for chats
// for yourself, opened from the list's requests, and the folding of an island from a click on
// its header. A chosen entry closes its menu first, then runs the home state's action. The app
// bar turns the island for chats for yourself on and off through createSoloChat and
// turnOffSoloIsland.

#include "app/ui/home/chat_menu_entries.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace kiveta {

class AvatarCache;
class ChatListModel;
class ChatListView;
class HomeChatActions;
class HomeState;

class HomeChatMenus : public QObject
{
    Q_OBJECT
public:
    // The menus show over the context, which must outlive this object (it is its parent); the
    // avatars, when given, put a chat's photo in its menu's header.
    HomeChatMenus(HomeState &state, ChatListView *view, QWidget *context,
                  AvatarCache *avatars = nullptr);
    ~HomeChatMenus() override;

    HomeChatActions &actions() const { return *m_actions; }

    // What a chat's menu shows now; none for a chat the list does not hold.
    std::optional<MenuSheetModel> chatMenuOf(const QString &chatId) const;

    QCoro::Task<void> showChatMenu(QString chatId);
    QCoro::Task<void> openIslandMenu(QString islandId);
    QCoro::Task<void> toggleIslandCollapsed(QString islandId);

    // Whether the island for chats for yourself, or such a chat, exists: the app bar's item then
    // turns it off, else on.
    bool soloIslandOn() const;
    QCoro::Task<void> createSoloChat();
    QCoro::Task<void> turnOffSoloIsland();

private:
    QCoro::Task<void> runChatEntry(MenuAction action, QString chatId);
    QCoro::Task<void> runIslandEntry(MenuAction action, Island island, IslandMenu chats);

    HomeState &m_state;
    QPointer<ChatListView> m_view;
    QPointer<QWidget> m_context;
    QPointer<AvatarCache> m_avatars;
    std::unique_ptr<HomeChatActions> m_actions;
};

} // namespace kiveta

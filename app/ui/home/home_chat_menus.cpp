/*
 * Opens the menu of a chat or an island when the list view asks for it, and passes the chosen
 * entry to the HomeChatActions it owns, which does the work. A request runs as a coroutine: it
 * gathers what the menu needs from the home state, waits for the sheet, then runs the entry by its
 * index in the menu that was shown. This object or its context may be destroyed during a wait, so
 * each flow checks a QPointer to itself before it touches a member again. Folding an island and
 * turning the solo island on or off go straight to the actions.
 */
#include "app/ui/home/home_chat_menus.h"

#include "app/chats/group_queries.h"
#include "app/core/guarded_task.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_prompts.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/home_chat_actions.h"
#include "app/ui/home/home_state.h"
#include "app/ui/home/home_style.h"
#include "app/ui/home/menu_sheet.h"
#include "app/ui/widgets/avatar/avatar_cache.h"

#include <QWidget>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.menuSheet;

// Null when there is no view, when its model is of another type or when no row has the key. The
// pointer leads into the model's rows, so use it at once and don't keep it across a co_await.
const ChatListRow *rowOf(const ChatListView *view, const QString &key)
{
    const auto *model = view ? qobject_cast<const ChatListModel *>(view->model()) : nullptr;
    if (!model)
        return nullptr;
    const int at = model->rowOfKey(key);
    return at < 0 ? nullptr : &model->rowAt(at);
}

} // namespace

// The context widget is the parent and so deletes this object. The view may be null: nothing is
// connected then, but the public calls still work.
HomeChatMenus::HomeChatMenus(HomeState &state, ChatListView *view, QWidget *context,
                             AvatarCache *avatars)
    : QObject(context)
    , m_state(state)
    , m_view(view)
    , m_context(context)
    , m_avatars(avatars)
{
    HomeState *home = &state;
    // The prompts read the islands at the moment they ask, not now. They hold the state through a
    // QPointer, so once it is gone they get an empty layout.
    m_actions = std::make_unique<HomeChatActions>(
        state, homeChatPromptsOver(context, [home = QPointer<HomeState>(home)] {
            return home ? home->chats().state().islands : IslandLayout();
        }));
    if (!view)
        return;
    // The coroutines take the id by value, so it outlives the signal's reference while a sheet is
    // open.
    connect(view, &ChatListView::chatMenuRequested, this,
            [this](const QString &chatId) { spawnGuarded(showChatMenu(chatId)); });
    connect(view, &ChatListView::islandMenuRequested, this,
            [this](const QString &islandId) { spawnGuarded(openIslandMenu(islandId)); });
    connect(view, &ChatListView::islandToggled, this,
            [this](const QString &islandId) { spawnGuarded(toggleIslandCollapsed(islandId)); });
}

// Defined here, where HomeChatActions is a complete type, as deleting it through the unique_ptr
// requires.
HomeChatMenus::~HomeChatMenus() = default;

// Gives no menu for a chat that is neither in the published list nor known.
std::optional<MenuSheetModel> HomeChatMenus::chatMenuOf(const QString &chatId) const
{
    const std::optional<GroupRecord> chat = m_actions->chatOf(chatId);
    if (!chat)
        return std::nullopt;
    const HomeChatsState &state = m_state.chats().state();
    ChatMenuInput input;
    input.chat = *chat;
    input.pinned = state.pinnedMuted.isPinned(chatId);
    input.muted = state.pinnedMuted.isMuted(chatId);
    input.closed = m_state.chats().closedChatIds().contains(chatId);
    // Until there is a session the device id stays empty, and the menu is built all the same.
    const SessionBundlePtr bundle = m_state.bundle();
    const QString ownDeviceId = bundle ? bundle->device.id : QString();
    input.peerGone = isPeerGone(*chat, ownDeviceId);
    input.online = m_actions->online();
    input.soloChats = m_actions->soloChats().size();
    input.title = m_actions->chatTitle(*chat);
    // The list's row has the title and emoji the user is looking at.
    if (const ChatListRow *row = rowOf(m_view, chatId)) {
        // Replaces the title set above, which stays only when the list has no row for the chat, as
        // when a search filters it out.
        input.title = row->title;
        input.soloEmoji = row->soloEmoji;
    } else if (const SoloChatEntry *entry = state.islands.soloChats.find(chatId)) {
        input.soloEmoji = entry->emoji;
    }
    // A chat outside the islands, or one assigned to an island that is not in the layout, leaves
    // the island's title unset.
    if (const std::optional<QString> island = state.islands.islandOfChat(chatId))
        if (const Island *found = state.islands.islandById(*island))
            input.islandTitle = found->title;
    return chatMenu(input);
}

QCoro::Task<void> HomeChatMenus::showChatMenu(QString chatId)
{
    QPointer<HomeChatMenus> self(this);
    const std::optional<MenuSheetModel> menu = chatMenuOf(chatId);
    if (!menu || !m_context)
        co_return;
    QImage photo;
    const std::optional<GroupRecord> chat = m_actions->chatOf(chatId);
    const SessionBundlePtr bundle = m_state.bundle();
    const std::optional<QString> address =
        chat ? avatarUrlFor(*chat, bundle ? bundle->device.id : QString()) : std::nullopt;
    if (m_avatars && address && !address->isEmpty()) {
        // The size in device pixels, rounded up so that the photo is never smaller than its place:
        // 45 at a ratio of 1.5 is 67.5, which gives 68.
        const int pixels = int(std::ceil(st.avatarSize * m_context->devicePixelRatioF()));
        // Only the cache is asked, so the menu opens without waiting. A photo not there yet is
        // requested for a later time, and this sheet goes without it.
        photo = m_avatars->cachedImage(*address, pixels);
        if (photo.isNull())
            m_avatars->requestImage(*address, pixels);
    }
    const std::optional<int> chosen =
        co_await showMenuSheet(*menu, m_context, menu->header->title, photo);
    if (!self || !chosen)
        co_return;
    // The index belongs to the menu kept in this coroutine, not to one built anew: the state may
    // have changed while the sheet was open, and the same index could then mean another entry.
    co_await runChatEntry(menu->entries[*chosen].action, chatId);
}

// Nothing of this object is used after the awaited action, so it may be destroyed while the action
// runs. Entries that belong only to islands fall to the default and do nothing.
QCoro::Task<void> HomeChatMenus::runChatEntry(MenuAction action, QString chatId)
{
    HomeChatActions &actions = *m_actions;
    switch (action) {
    case MenuAction::rename:
        co_await actions.editSoloChat(chatId);
        break;
    case MenuAction::toggleMuted:
        co_await actions.toggleMutedFromMenu(chatId);
        break;
    case MenuAction::deleteSoloChat:
        co_await actions.deleteSoloChat(chatId);
        break;
    case MenuAction::forgetChat:
        co_await actions.forgetChatAfterConfirm(chatId);
        break;
    case MenuAction::leaveChat:
        co_await actions.leaveChat(chatId);
        break;
    case MenuAction::togglePinned:
        co_await actions.togglePinned(chatId);
        break;
    case MenuAction::moveToIsland:
        co_await actions.moveChatToIsland(chatId);
        break;
    default:
        break;
    }
}

QCoro::Task<void> HomeChatMenus::openIslandMenu(QString islandId)
{
    QPointer<HomeChatMenus> self(this);
    const Island *found = m_state.chats().state().islands.islandById(islandId);
    if (!found || !m_context)
        co_return;
    // Copied because the pointer leads into the published layout, which may be replaced during the
    // waits below.
    const Island island = *found;
    if (island.solo) {
        // The sheet needs the session: it opens once the session is ready, never after a failure.
        bool ready = false;
        try {
            const SessionBundlePtr bundle = co_await m_state.sessionReady();
            ready = bundle != nullptr;
        } catch (...) {
            ready = false;
        }
        // The wait for the session can be long, so this object and the context are checked again
        // before either is used.
        if (!self || !ready || !m_context)
            co_return;
    }
    // Taken after the wait, so the sheet shows the chats as they are now. The same value goes to
    // runIslandEntry, so muting covers the chats the sheet was built from.
    const IslandMenu chats = m_actions->islandChats(island);
    const MenuSheetModel menu =
        island.solo ? soloIslandSheet(island, chats, m_actions->online()) : islandMenu(island, chats);
    const std::optional<int> chosen = co_await showMenuSheet(menu, m_context, island.title);
    if (!self || !chosen)
        co_return;
    co_await runIslandEntry(menu.entries[*chosen].action, island, chats);
}

QCoro::Task<void> HomeChatMenus::runIslandEntry(MenuAction action, Island island, IslandMenu chats)
{
    HomeChatActions &actions = *m_actions;
    switch (action) {
    case MenuAction::rename:
        co_await actions.editIsland(island.id);
        break;
    case MenuAction::toggleMuted:
        // Mutes the whole island unless all of it is muted already: with two of three chats muted,
        // allMuted is false and all three end up muted; the next time all three are unmuted.
        co_await actions.setMutedForChats(chats.chats, !chats.allMuted);
        break;
    case MenuAction::removeIsland:
        co_await actions.removeIsland(island.id);
        break;
    case MenuAction::addSoloChat:
        co_await actions.addSoloChat();
        break;
    default:
        break;
    }
}

// Not a coroutine itself: it hands back the task of the actions, so no step of its own runs after
// the wait.
QCoro::Task<void> HomeChatMenus::toggleIslandCollapsed(QString islandId)
{
    return m_actions->toggleIslandCollapsed(std::move(islandId));
}

// Chats for yourself count even when the layout has no solo island.
bool HomeChatMenus::soloIslandOn() const
{
    return m_state.chats().state().islands.soloIsland() || !m_actions->soloChats().isEmpty();
}

QCoro::Task<void> HomeChatMenus::createSoloChat()
{
    return m_actions->createSoloChat();
}

QCoro::Task<void> HomeChatMenus::turnOffSoloIsland()
{
    return m_actions->turnOffSoloIsland();
}

} // namespace kiveta

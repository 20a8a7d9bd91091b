/*
 * Carries out the chat list's commands, such as pinning, muting, moving, leaving, forgetting and
 * deleting chats, and publishes the results to the home state. Nearly all of it is coroutines that
 * can outlive the screen, so what they need sits in a shared HomeChatActionsCore, copied into a
 * local before the first await. A command usually takes what it needs from the state, waits for
 * the session through bundleOf() if it needs one, awaits ChatListActions or IslandEditing, and
 * publishes the outcome. Once dispose() has run, prompts count as dismissed and publishing does
 * nothing.
 */
#include "app/ui/home/home_chat_actions.h"

#include "app/chats/group_queries.h"
#include "app/core/guarded_task.h"
#include "app/messaging/outbox/chat_forgetting.h"
#include "app/ui/home/chat_creation.h"
#include "app/ui/home/home_state.h"
#include "app/ui/islands/island_editing.h"

#include <QPointer>

namespace kiveta {

// Shared by the running coroutines and their callbacks, so it lasts until the last of them ends,
// even after HomeChatActions is destroyed. It holds the state weakly and does not keep it alive.
struct HomeChatActionsCore
{
    QPointer<HomeState> state;
    HomeChatPrompts prompts;
    ChatListActions actions;
    ScreenLifetime::Mark shown;

    // Can turn false across any await, so it has to be asked again after one before state is used.
    bool live() const { return state && shown.current(); }
    void publish(const std::function<void(HomeChatsState &)> &change) const
    {
        if (live())
            state->chats().publish(change);
    }
};

namespace {

using Core = std::shared_ptr<HomeChatActionsCore>;

// The prompts with every answer taken as dismissed and every notice dropped once the screen is
// gone.
HomeChatPrompts whileShown(HomeChatPrompts prompts, ScreenLifetime::Mark shown)
{
    // Each wrapper first copies the original function into ask and then replaces it. The mark is
    // tested after the answer arrives, so a yes given as the screen closes still counts as no.
    ChatListPrompts &list = prompts.list;
    list.islandEditor = [ask = list.islandEditor, shown](
                            std::optional<Island> current,
                            std::optional<QString> title) -> QCoro::Task<std::optional<IslandEdit>> {
        std::optional<IslandEdit> edit = co_await ask(std::move(current), std::move(title));
        co_return shown ? edit : std::nullopt;
    };
    list.islandPicker = [ask = list.islandPicker,
                         shown](std::optional<QString> current) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> choice = co_await ask(std::move(current));
        co_return shown ? choice : std::nullopt;
    };
    list.confirmRemoveIsland = [ask = list.confirmRemoveIsland,
                                shown](Island island, qsizetype chats) -> QCoro::Task<bool> {
        const bool yes = co_await ask(std::move(island), chats);
        co_return yes && shown;
    };
    list.confirmDeleteSoloChat = [ask = list.confirmDeleteSoloChat,
                                  shown](QString title) -> QCoro::Task<bool> {
        const bool yes = co_await ask(std::move(title));
        co_return yes && shown;
    };
    list.confirmTurnOffSoloIsland = [ask = list.confirmTurnOffSoloIsland,
                                     shown](qsizetype chats) -> QCoro::Task<bool> {
        const bool yes = co_await ask(chats);
        co_return yes && shown;
    };
    list.confirmLeaveChat = [ask = list.confirmLeaveChat, shown](GroupRecord chat, QString title,
                                                                 bool peerGone) -> QCoro::Task<bool> {
        const bool yes = co_await ask(std::move(chat), std::move(title), peerGone);
        co_return yes && shown;
    };
    list.snackBar = [snack = list.snackBar, shown](QString text) {
        if (shown)
            snack(std::move(text));
    };
    prompts.confirmForgetChat = [ask = prompts.confirmForgetChat,
                                 shown](QString title) -> QCoro::Task<bool> {
        const bool yes = co_await ask(std::move(title));
        co_return yes && shown;
    };
    return prompts;
}

// Null when the screen is gone, when it closes during the wait, or when no session could be had. A
// non-null result therefore also means that core->state is live at that moment, and callers use it
// without another check until their next await.
QCoro::Task<SessionBundlePtr> bundleOf(Core core)
{
    SessionBundlePtr bundle;
    if (!core->live())
        co_return bundle;
    try {
        bundle = co_await core->state->sessionReady();
    } catch (...) {
        // No session: the actions that need one do nothing.
    }
    if (!core->live())
        bundle.reset();
    co_return bundle;
}

// Starts the refresh and returns without waiting for it.
void refreshList(const Core &core)
{
    if (!core->live())
        return;
    const QPointer<HomeChats> chats(&core->state->chats());
    spawnGuarded(
        [](QPointer<HomeChats> chats) -> QCoro::Task<void> {
            if (chats)
                co_await chats->refreshChatListOnce();
        }(chats),
        CrashSource::session);
}

// Clears one chat from the local stores, then from the published state. The bundle may be null:
// receipts are then passed as null and the rest goes ahead.
QCoro::Task<void> forgetIn(Core core, SessionBundlePtr bundle, QString chatId)
{
    // A reply that came after the screen closed is left for the next refresh.
    if (!core->live())
        co_return;
    // The local shared pointer keeps the stores alive during the await, even if the home state
    // goes away.
    const std::shared_ptr<AccountStores> stores = core->state->stores();
    const ChatForgetting forgetting{stores->messages,
                                    stores->readCursors,
                                    bundle ? bundle->receipts : nullptr,
                                    stores->pinnedMuted,
                                    stores->islands,
                                    DraftStore(stores->preferences, stores->accountId,
                                               stores->storage),
                                    stores->knownChats};
    const ForgottenChat forgotten = co_await forgetting.forgetChatLocally(chatId);
    // Publishes the stores' new contents and drops the chat's own entries from the per-chat maps.
    // If the screen closed during the await, the stores stay changed and this step is skipped.
    core->publish([&forgotten, &chatId](HomeChatsState &state) {
        state.readCursors = forgotten.readCursors;
        state.pinnedMuted = forgotten.pinnedMuted;
        state.islands = forgotten.islands;
        state.knownChats = forgotten.knownChats;
        // Groups that were not loaded yet stay unset, so listedGroups() can still fall back to the
        // session's list.
        if (state.groups)
            state.groups->removeIf([&chatId](const GroupRecord &group) { return group.id == chatId; });
        state.lastMessages.remove(chatId);
        state.newMessageCounts.remove(chatId);
        state.newMessageSeqs.remove(chatId);
        state.activityTimes.remove(chatId);
    });
}

// Gathers what leaving or deleting a chat needs. The bundle must not be null and the screen must
// be live at the call; the callbacks check again for themselves, as they run later.
ChatRemoval removalOf(const Core &core, const SessionBundlePtr &bundle)
{
    return ChatRemoval{
        bundle->groupEngine.get(),
        bundle->device.id,
        core->state->stores()->knownChats,
        [core, bundle](QString chatId) { return forgetIn(core, bundle, std::move(chatId)); },
        [core](QString chatId, qint64 count) -> QCoro::Task<void> {
            if (core->live())
                co_await core->state->chats().setReadCursor(std::move(chatId), count);
        },
        [core] { refreshList(core); }};
}

// Prefers the published list, even an empty one, since empty means loaded with no chats. Until a
// list is published it uses the session's groups, or none without a session.
QList<GroupRecord> listedGroups(HomeState &state)
{
    const std::optional<QList<GroupRecord>> &groups = state.chats().state().groups;
    if (groups)
        return *groups;
    const SessionBundlePtr bundle = state.bundle();
    return bundle ? bundle->groups : QList<GroupRecord>();
}

QStringList idsOf(const QList<GroupRecord> &groups)
{
    QStringList ids;
    for (const GroupRecord &group : groups)
        ids << group.id;
    return ids;
}

// True means both that the chat was deleted and that the screen is still live, so a caller may use
// core->state right after it. False covers an unlisted chat, a failed deletion and a screen closed
// meanwhile.
QCoro::Task<bool> deleteEverywhere(Core core, SessionBundlePtr bundle, QString chatId, bool quiet)
{
    if (!core->live())
        co_return false;
    const std::optional<GroupRecord> chat = findById(listedGroups(*core->state), chatId);
    if (!chat)
        co_return false;
    // Noted before the await, so the state knows of the deletion while it is still running.
    core->state->chats().noteSoloChatDeleting(chatId);
    // Named, not temporaries of the awaited call: this compiler may destroy those twice.
    ChatRemoval removal = removalOf(core, bundle);
    const bool deleted = co_await core->actions.deleteChatEverywhere(*chat, quiet, std::move(removal));
    co_return deleted && core->live();
}

// Binds the core and the session, leaving a function that needs just a chat id and the quiet flag.
DeleteSoloChatEverywhere deleterOf(const Core &core, const SessionBundlePtr &bundle)
{
    return [core, bundle](QString chatId, bool quiet) {
        return deleteEverywhere(core, bundle, std::move(chatId), quiet);
    };
}

// An empty layout means there is no change to show, and the published one stays.
void publishLayout(const Core &core, const std::optional<IslandLayout> &layout)
{
    if (layout)
        core->publish([&layout](HomeChatsState &state) { state.islands = *layout; });
}

void publishPins(const Core &core, const PinnedMuted &pinnedMuted)
{
    core->publish([&pinnedMuted](HomeChatsState &state) { state.pinnedMuted = pinnedMuted; });
}

// Hooks that let ChatCreation work from the core and the session without touching HomeChatActions,
// which may be gone by the time they are called.
ChatCreation creationOf(const Core &core, const SessionBundlePtr &bundle)
{
    ChatCreationHooks hooks;
    hooks.engine = [bundle]() -> GroupEngine & { return *bundle->groupEngine; };
    hooks.shown = [core] { return core->live(); };
    hooks.showSnack = core->prompts.list.snackBar;
    hooks.refreshChatListOnce = [core] { refreshList(core); };
    // Does nothing on purpose: a chat created from here is not opened.
    hooks.openChat = [](GroupRecord) -> QCoro::Task<void> { co_return; };
    // Counted when asked, not when the hooks are built, so chats added meanwhile are included.
    hooks.soloChats = [core]() -> qsizetype {
        if (!core->state)
            return 0;
        const QList<GroupRecord> groups = listedGroups(*core->state);
        return std::count_if(groups.begin(), groups.end(),
                             [](const GroupRecord &group) { return group.isSolo; });
    };
    return ChatCreation(std::move(hooks));
}

} // namespace

HomeChatActions::HomeChatActions(HomeState &state, HomeChatPrompts prompts)
{
    const std::shared_ptr<AccountStores> stores = state.stores();
    HomeChatPrompts wrapped = whileShown(std::move(prompts), m_life.mark());
    // The wrapped prompts are copied, not moved, as the core, ChatListActions and IslandEditing
    // each take them; all three then see the same dismissed answers after the screen closes.
    m_core = std::make_shared<HomeChatActionsCore>(HomeChatActionsCore{
        &state, wrapped, ChatListActions(stores->islands, stores->pinnedMuted, wrapped.list),
        m_life.mark()});
    const Core core = m_core;
    // The callback holds the core and not this object. It is how layouts from m_editing reach the
    // state, so the edit methods below publish nothing themselves.
    m_editing = std::make_unique<IslandEditing>(
        stores->islands, stores->pinnedMuted, wrapped.list,
        [core](IslandLayout layout) { publishLayout(core, layout); });
}

HomeChatActions::~HomeChatActions()
{
    dispose();
}

// Expires the marks taken in the constructor, which makes live() false and has the wrapped prompts
// report a dismissal. Coroutines already running are not stopped; their results are dropped.
void HomeChatActions::dispose()
{
    m_editing->dispose();
    m_life.dispose();
}

// A session restored from the cache does not count as online.
bool HomeChatActions::online() const
{
    const SessionBundlePtr bundle = m_core->state ? m_core->state->bundle() : nullptr;
    return bundle && !bundle->fromCache;
}

QList<GroupRecord> HomeChatActions::soloChats() const
{
    QList<GroupRecord> solo;
    if (!m_core->state)
        return solo;
    for (const GroupRecord &group : listedGroups(*m_core->state))
        if (group.isSolo)
            solo << group;
    return solo;
}

// Looks through the listed groups first and then through the list extended with known chats, so a
// chat missing from the first can still be left or forgotten.
std::optional<GroupRecord> HomeChatActions::chatOf(const QString &chatId) const
{
    if (!m_core->state)
        return std::nullopt;
    const HomeChats &chats = m_core->state->chats();
    const QList<GroupRecord> groups = listedGroups(*m_core->state);
    if (std::optional<GroupRecord> listed = findById(groups, chatId))
        return listed;
    return findById(chats.withKnownChats(groups, true), chatId);
}

// A solo chat takes its title from the island layout. Others are named relative to this device,
// whose id is empty while there is no session.
QString HomeChatActions::chatTitle(const GroupRecord &chat) const
{
    if (!m_core->state)
        return {};
    if (chat.isSolo)
        return soloTitleOf(m_core->state->chats().state().islands, chat.id);
    const SessionBundlePtr bundle = m_core->state->bundle();
    return displayTitle(chat, bundle ? bundle->device.id : QString());
}

// The solo island's chats are found from the groups' isSolo flag, not from the layout, which is
// where the other islands look theirs up by id.
IslandMenu HomeChatActions::islandChats(const Island &island) const
{
    if (!m_core->state)
        return {};
    const HomeChatsState &state = m_core->state->chats().state();
    if (island.solo)
        return ChatListActions::soloIslandMenu(idsOf(soloChats()), state.pinnedMuted);
    return ChatListActions::islandMenu(state.islands, state.pinnedMuted, island.id);
}

QCoro::Task<void> HomeChatActions::togglePinned(QString chatId)
{
    const Core core = m_core;
    if (!core->live())
        co_return;
    // A copy, since the published pins can change while the toggle is awaited.
    const PinnedMuted shown = core->state->chats().state().pinnedMuted;
    const PinnedMuted pinned = co_await core->actions.togglePinned(shown, std::move(chatId));
    publishPins(core, pinned);
}

// Needs no live check at the start: it touches just core->actions, and publishPins() drops the
// result if the screen is gone.
QCoro::Task<void> HomeChatActions::toggleMutedFromMenu(QString chatId)
{
    const Core core = m_core;
    const PinnedMuted muted = co_await core->actions.toggleMutedFromMenu(std::move(chatId));
    publishPins(core, muted);
}

// The whole list goes through one call, so the state is published once however many chats there
// are.
QCoro::Task<void> HomeChatActions::setMutedForChats(QStringList chatIds, bool muted)
{
    const Core core = m_core;
    const PinnedMuted result = co_await core->actions.toggleMuted(std::move(chatIds), muted);
    publishPins(core, result);
}

QCoro::Task<void> HomeChatActions::moveChatToIsland(QString chatId)
{
    const Core core = m_core;
    if (!core->live())
        co_return;
    const IslandLayout shown = core->state->chats().state().islands;
    const std::optional<IslandLayout> layout =
        co_await core->actions.moveChatToIsland(shown, std::move(chatId));
    publishLayout(core, layout);
}

QCoro::Task<void> HomeChatActions::toggleIslandCollapsed(QString islandId)
{
    const Core core = m_core;
    const IslandLayout layout = co_await core->actions.toggleIslandCollapsed(std::move(islandId));
    publishLayout(core, layout);
}

// An id with no island in the published layout does nothing.
QCoro::Task<void> HomeChatActions::editIsland(QString islandId)
{
    const Core core = m_core;
    if (!core->live())
        co_return;
    const Island *island = core->state->chats().state().islands.islandById(islandId);
    if (island)
        co_await m_editing->editIsland(*island);
}

QCoro::Task<void> HomeChatActions::editSoloChat(QString chatId)
{
    const Core core = m_core;
    if (core->live())
        co_await m_editing->editSoloChat(core->state->chats().state().islands, std::move(chatId));
}

QCoro::Task<void> HomeChatActions::removeIsland(QString islandId)
{
    const Core core = m_core;
    if (!core->live())
        co_return;
    const Island *island = core->state->chats().state().islands.islandById(islandId);
    if (!island)
        co_return;
    // Counted with islandChats(), so the number matches what the island's menu covers.
    const qsizetype count = islandChats(*island).chats.size();
    co_await m_editing->removeIsland(*island, count);
}

// The chat and its title are looked up before the first await; after it the method works from the
// core and its locals.
QCoro::Task<void> HomeChatActions::leaveChat(QString chatId)
{
    const Core core = m_core;
    const std::optional<GroupRecord> chat = chatOf(chatId);
    if (!chat)
        co_return;
    const QString title = chatTitle(*chat);
    const SessionBundlePtr bundle = co_await bundleOf(core);
    if (!bundle)
        co_return;
    const bool peerGone = isPeerGone(*chat, bundle->device.id);
    // Messages known before the question: 40 counted in the group plus 3 new ones gives 43. A chat
    // without an entry adds 0.
    const qint64 asked =
        chat->messageCount + core->state->chats().state().newMessageCounts.value(chatId);
    // Taken once the user has answered: what arrived meanwhile is part of what was left.
    std::function<qint64()> lastSeq = [core, chatId, asked] {
        if (!core->live())
            return asked;
        const HomeChatsState &state = core->state->chats().state();
        const std::optional<GroupRecord> listed =
            state.groups ? findById(*state.groups, chatId) : std::nullopt;
        return listed ? listed->messageCount + state.newMessageCounts.value(chatId) : asked;
    };
    ChatRemoval removal = removalOf(core, bundle);
    const bool left = co_await core->actions.leaveChat(*chat, title, peerGone, std::move(lastSeq),
                                                       std::move(removal));
    // Leaving a direct chat can change the stored known chats, so they are read again. The empty
    // list for a closed screen goes nowhere, as publish() checks live() too.
    if (left && chat->isDirect) {
        const QList<ChatRecord> known = core->live() ? core->state->stores()->knownChats.load()
                                                     : QList<ChatRecord>();
        core->publish([&known](HomeChatsState &state) { state.knownChats = known; });
    }
}

QCoro::Task<void> HomeChatActions::forgetChatAfterConfirm(QString chatId)
{
    const Core core = m_core;
    const std::optional<GroupRecord> chat = chatOf(chatId);
    if (!chat)
        co_return;
    // The core held by this coroutine keeps the prompt function and its captures alive until the
    // answer comes.
    const bool confirmed = co_await core->prompts.confirmForgetChat(chatTitle(*chat));
    if (!confirmed)
        co_return;
    // May be null, and forgetIn() accepts that, so a chat can be forgotten without a session.
    const SessionBundlePtr bundle = co_await bundleOf(core);
    co_await forgetIn(core, bundle, std::move(chatId));
}

// Asks nothing and does not look the chat up, so it also clears data kept for an id that is no
// longer listed.
QCoro::Task<void> HomeChatActions::forgetChatLocally(QString chatId)
{
    const Core core = m_core;
    const SessionBundlePtr bundle = co_await bundleOf(core);
    co_await forgetIn(core, bundle, std::move(chatId));
}

QCoro::Task<void> HomeChatActions::deleteSoloChat(QString chatId)
{
    const Core core = m_core;
    const std::optional<GroupRecord> chat = chatOf(chatId);
    if (!chat)
        co_return;
    // Title and count are read while this object certainly exists, before the wait for the
    // session.
    const QString title = chatTitle(*chat);
    const qsizetype count = soloChats().size();
    const SessionBundlePtr bundle = co_await bundleOf(core);
    if (!bundle)
        co_return;
    DeleteSoloChatEverywhere deleter = deleterOf(core, bundle);
    std::function<void()> refresh = [core] { refreshList(core); };
    const std::optional<IslandLayout> layout = co_await core->actions.deleteSoloChat(
        count, std::move(chatId), title, std::move(deleter), std::move(refresh));
    publishLayout(core, layout);
}

// Removes the chat itself first and its place in the layout second, so a failed deletion leaves
// the layout as it was.
QCoro::Task<bool> HomeChatActions::removeSoloChat(QString chatId, bool quiet)
{
    const Core core = m_core;
    const SessionBundlePtr bundle = co_await bundleOf(core);
    if (!bundle)
        co_return false;
    const bool deleted = co_await deleteEverywhere(core, bundle, chatId, quiet);
    if (!deleted)
        co_return false;
    // Using core->state without a check relies on deleteEverywhere() returning true just for a
    // live screen.
    const IslandLayout layout = co_await core->state->stores()->islands.removeSoloChat(chatId);
    publishLayout(core, layout);
    co_return true;
}

QCoro::Task<void> HomeChatActions::addSoloChat()
{
    const Core core = m_core;
    const SessionBundlePtr bundle = co_await bundleOf(core);
    if (!bundle)
        co_return;
    // Kept as a local so that the object outlives the awaited task, which runs on its hooks.
    const ChatCreation creation = creationOf(core, bundle);
    co_await creation.addSoloChat();
}

// Creates the group and leaves the layout alone; createSoloChat() adds that step. Empty without a
// session.
QCoro::Task<std::optional<GroupRecord>> HomeChatActions::createSoloChatCore()
{
    const Core core = m_core;
    const SessionBundlePtr bundle = co_await bundleOf(core);
    if (!bundle)
        co_return std::nullopt;
    const ChatCreation creation = creationOf(core, bundle);
    std::optional<GroupRecord> created = co_await creation.createSoloChatGroup();
    co_return created;
}

QCoro::Task<void> HomeChatActions::createSoloChat()
{
    const Core core = m_core;
    const std::optional<GroupRecord> created = co_await createSoloChatCore();
    // Checked again because the screen can close while the group is being created; the layout step
    // is then skipped.
    if (!created || !core->live())
        co_return;
    const IslandLayout layout = co_await core->actions.soloChatCreated();
    publishLayout(core, layout);
}

QCoro::Task<void> HomeChatActions::turnOffSoloIsland()
{
    const Core core = m_core;
    const SessionBundlePtr bundle = co_await bundleOf(core);
    if (!bundle)
        co_return;
    // Goes through this object after an await, which holds because a non-null bundle means
    // dispose() has not run, and the destructor runs it. Read after the session is ready, the list
    // can also come from the session's groups.
    const QStringList solo = idsOf(soloChats());
    DeleteSoloChatEverywhere deleter = deleterOf(core, bundle);
    std::function<void()> refresh = [core] { refreshList(core); };
    // Empty when there is no new layout to show, in which case publishLayout() leaves the island
    // as it is.
    const std::optional<IslandLayout> layout = co_await core->actions.turnOffSoloIsland(
        solo, std::move(deleter), std::move(refresh));
    publishLayout(core, layout);
}

} // namespace kiveta

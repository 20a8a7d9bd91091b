/*
 * Carries out the chat list's menu actions: ask the user, change a store, hand back the record to
 * publish. Static helpers gather the chats an island's menu acts on. The longer actions are
 * coroutines that await a dialog from m_prompts and then a store, and an optional layout that
 * comes back as none means there is nothing new to publish. Deleting a chat for yourself has two
 * halves: deleteSoloChat and turnOffSoloIsland await a callback that ends the chat and afterwards
 * drop its entry from the layout, while deleteChatEverywhere ends a chat without touching that
 * entry.
 */
#include "app/chats/islands/chat_list_actions.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

namespace {

const QString kSoloChatDialogTitle = QStringLiteral("Чат");
const QString kSoloChatDefaultTitle = QStringLiteral("Заметки");

// An island without chats counts as not all muted. std::all_of gives true for an empty range, so
// without the isEmpty test an empty island's menu would report allMuted.
bool allMutedOf(const QStringList &chats, const PinnedMuted &pinnedMuted)
{
    return !chats.isEmpty() && std::all_of(chats.cbegin(), chats.cend(), [&](const QString &id) {
        return pinnedMuted.isMuted(id);
    });
}

} // namespace

// Stores and prompts are held by value, which lets an action carry on with a copy of the whole
// object.
ChatListActions::ChatListActions(IslandStore islands, PinnedMutedStore pinnedMuted,
                                 ChatListPrompts prompts)
    : m_islands(std::move(islands))
    , m_pinnedMuted(pinnedMuted)
    , m_prompts(std::move(prompts))
{}

IslandMenu ChatListActions::islandMenu(const IslandLayout &layout, const PinnedMuted &pinnedMuted,
                                       const QString &islandId)
{
    IslandMenu menu;
    for (const auto &[chatId, island] : layout.chats)
        if (island == islandId)
            menu.chats.append(chatId);
    menu.allMuted = allMutedOf(menu.chats, pinnedMuted);
    return menu;
}

IslandMenu ChatListActions::soloIslandMenu(const QStringList &soloChats,
                                           const PinnedMuted &pinnedMuted)
{
    return IslandMenu{soloChats, allMutedOf(soloChats, pinnedMuted)};
}

// Every action works on copies: the home screen, and this object with it, may go while a
// dialog is open.

QCoro::Task<std::optional<IslandLayout>> ChatListActions::editIsland(Island island) const
{
    // The copy lives in the coroutine frame. Once the dialog has suspended the action, `this` may
    // be gone, so everything after a co_await has to go through self and not through the members.
    const ChatListActions self = *this;
    const std::optional<IslandEdit> edit = co_await self.m_prompts.islandEditor(island, {});
    if (!edit)
        co_return std::nullopt;
    IslandLayout layout = co_await self.m_islands.renameIsland(island.id, edit->title, edit->emoji);
    co_return layout;
}

QCoro::Task<std::optional<IslandLayout>> ChatListActions::removeIsland(Island island,
                                                                       qsizetype chats) const
{
    const ChatListActions self = *this;
    // With 0 chats the island goes without a question; from 1 on the user has to confirm. The
    // count is the caller's and is the one given to the dialog.
    if (chats > 0) {
        const bool confirmed = co_await self.m_prompts.confirmRemoveIsland(island, chats);
        if (!confirmed)
            co_return std::nullopt;
    }
    IslandLayout layout = co_await self.m_islands.removeIsland(island.id);
    co_return layout;
}

QCoro::Task<IslandLayout> ChatListActions::toggleIslandCollapsed(QString islandId) const
{
    // Not a coroutine: the store's own task is handed on, so no member is read here after a
    // suspension and no copy of the object is needed.
    return m_islands.toggleCollapsed(std::move(islandId));
}

QCoro::Task<PinnedMuted> ChatListActions::toggleMuted(QStringList chatIds, bool muted) const
{
    return m_pinnedMuted.setMuted(std::move(chatIds), muted);
}

// The limit is checked twice: on `shown` before the store is asked, and on the record the store
// gives back. `shown` is a reference the caller may drop while the task is suspended, so it is
// read only before the co_await.
QCoro::Task<PinnedMuted> ChatListActions::togglePinned(const PinnedMuted &shown,
                                                       QString chatId) const
{
    const ChatListActions self = *this;
    if (!shown.canPin(chatId)) {
        self.m_prompts.snackBar(kPinLimitText);
        co_return shown;
    }
    // Remembered now because it tells an unpin from a refused pin later: both end with the chat
    // not pinned.
    const bool wasPinned = shown.isPinned(chatId);
    PinnedMuted result = co_await self.m_pinnedMuted.togglePinned(chatId);
    // The store holds more pins than were shown (a merge brought them): it refused.
    if (!wasPinned && !result.isPinned(chatId) && !result.canPin(chatId))
        self.m_prompts.snackBar(kPinLimitText);
    co_return result;
}

QCoro::Task<PinnedMuted> ChatListActions::toggleMutedFromMenu(QString chatId) const
{
    return m_pinnedMuted.toggleMuted(std::move(chatId));
}

// `shown` is a reference and serves only to preselect the current island, before the picker can
// suspend. The change itself is made on the store's layout.
QCoro::Task<std::optional<IslandLayout>>
ChatListActions::moveChatToIsland(const IslandLayout &shown, QString chatId) const
{
    const ChatListActions self = *this;
    const std::optional<QString> choice =
        co_await self.m_prompts.islandPicker(shown.islandOfChat(chatId));
    if (!choice)
        co_return std::nullopt;
    // Must be tested before the assignment below, which would take "+" for an island's id.
    if (*choice == kNewIslandChoice) {
        std::optional<IslandLayout> created = co_await self.createIslandForChat(chatId);
        co_return created;
    }
    // Not a conditional inside the co_await: this compiler destroys such a temporary twice.
    std::optional<QString> island;
    // An empty choice leaves `island` at none, which takes the chat off its island; any other text
    // is passed on as the id.
    if (!choice->isEmpty())
        island = *choice;
    IslandLayout layout = co_await self.m_islands.assignChat(chatId, std::move(island));
    co_return layout;
}

QCoro::Task<std::optional<IslandLayout>> ChatListActions::createIslandForChat(QString chatId) const
{
    const ChatListActions self = *this;
    const std::optional<IslandEdit> edit = co_await self.m_prompts.islandEditor({}, {});
    if (!edit)
        co_return std::nullopt;
    // Shared between this coroutine and the edit, which is moved into the store. A plain captured
    // bool would be set in the closure's own copy and the refusal would go unseen here.
    auto refused = std::make_shared<bool>(false);
    // Checks the limit and makes both changes on the layout the store passes in. The island and
    // the chat's place on it go into one `next`, so no layout with the new island but without the
    // chat comes out of this edit.
    IslandStore::Edit addAndAssign =
        [edit, chatId, refused](const IslandLayout &layout) -> std::optional<IslandLayout> {
        if (layout.islandLimitReached()) {
            *refused = true;
            return std::nullopt;
        }
        IslandLayout next = layout;
        const Island island{newIslandId(), edit->title, emojiOrNone(edit->emoji), false, false};
        next.islands.append(island);
        next.chats.insert(chatId, island.id);
        return next;
    };
    std::optional<IslandLayout> layout = co_await self.m_islands.edit(std::move(addAndAssign));
    // The flag separates the limit, which needs a message, from any other result, which is
    // returned as it came.
    if (*refused) {
        self.m_prompts.snackBar(kIslandLimitText);
        co_return std::nullopt;
    }
    co_return layout;
}

QCoro::Task<std::optional<IslandLayout>> ChatListActions::editSoloChat(const IslandLayout &shown,
                                                                       QString chatId) const
{
    const ChatListActions self = *this;
    // Points into `shown`, so it is used only until the editor is awaited; `current` holds copies
    // of the title and emoji.
    const SoloChatEntry *entry = shown.soloChats.find(chatId);
    // An Island serves here as the editor's input, with the chat's id in place of an island's. A
    // chat without an entry starts from the default title and no emoji.
    const Island current{chatId, entry ? entry->title : kSoloChatDefaultTitle,
                         entry ? entry->emoji : std::nullopt, false, false};
    const std::optional<IslandEdit> edit =
        co_await self.m_prompts.islandEditor(current, kSoloChatDialogTitle);
    if (!edit)
        co_return std::nullopt;
    // No emoji clears the chat's emoji.
    QString emoji = edit->emoji.value_or(QString());
    IslandLayout layout = co_await self.m_islands.putSoloChat(chatId, edit->title, emoji);
    co_return layout;
}

// Judges the count it is given: 19 leaves room for one more, 20 shows the message and gives false.
bool ChatListActions::roomForSoloChat(qsizetype soloChats) const
{
    if (soloChats < kSoloChatLimit)
        return true;
    m_prompts.snackBar(kSoloChatLimitText);
    return false;
}

QCoro::Task<IslandLayout> ChatListActions::soloChatCreated() const
{
    return m_islands.ensureSoloIsland();
}

QCoro::Task<std::optional<IslandLayout>>
ChatListActions::deleteSoloChat(qsizetype soloChats, QString chatId, QString chatTitle,
                                DeleteSoloChatEverywhere deleteChat,
                                std::function<void()> refresh) const
{
    const ChatListActions self = *this;
    // With 1 chat left the action stops before any question; with 2 it may go on and leave one.
    if (soloChats < 2) {
        self.m_prompts.snackBar(kLastSoloChatText);
        co_return std::nullopt;
    }
    const bool confirmed = co_await self.m_prompts.confirmDeleteSoloChat(chatTitle);
    if (!confirmed)
        co_return std::nullopt;
    // Not quiet, so the callback tells the user of a failure itself. The layout is changed only
    // after it succeeded; otherwise the entry would vanish while the chat still exists.
    const bool deleted = co_await deleteChat(chatId, false);
    if (!deleted)
        co_return std::nullopt;
    IslandLayout layout = co_await self.m_islands.removeSoloChat(chatId);
    refresh();
    co_return layout;
}

QCoro::Task<std::optional<IslandLayout>>
ChatListActions::turnOffSoloIsland(QStringList soloChats, DeleteSoloChatEverywhere deleteChat,
                                   std::function<void()> refresh) const
{
    const ChatListActions self = *this;
    const bool confirmed = co_await self.m_prompts.confirmTurnOffSoloIsland(soloChats.size());
    if (!confirmed)
        co_return std::nullopt;
    qsizetype failed = 0;
    std::optional<IslandLayout> layout;
    // One chat that cannot go does not stop the rest. Each entry is removed right after its chat,
    // so `layout` holds the state after the latest success: if the second of three fails, it is
    // the one stored after the third. If all fail it stays none.
    for (const QString &chatId : soloChats) {
        const bool deleted = co_await deleteChat(chatId, true);
        if (deleted)
            layout = co_await self.m_islands.removeSoloChat(chatId);
        else
            ++failed;
    }
    // Failures were kept quiet in the loop and are told here as one count. An empty list has no
    // failures, so the island is simply turned off.
    if (failed == 0)
        layout = co_await self.m_islands.turnOffIsland();
    else
        self.m_prompts.snackBar(QStringLiteral("Не удалось удалить чатов: ") +
                                QString::number(failed) + QStringLiteral(". Попробуйте ещё раз"));
    refresh();
    co_return layout;
}

QCoro::Task<bool> ChatListActions::leaveChat(GroupRecord chat, QString title, bool peerGone,
                                             std::function<qint64()> hiddenPoint,
                                             ChatRemoval removal) const
{
    const ChatListActions self = *this;
    const bool confirmed = co_await self.m_prompts.confirmLeaveChat(chat, title, peerGone);
    if (!confirmed)
        co_return false;
    // Only a group is left on the server. For a direct chat nothing is sent, and the hidden record
    // written below does the work.
    if (!chat.isDirect) {
        std::optional<QString> failure;
        try {
            co_await removal.engine->leaveGroup(chat);
        } catch (const ApiException &error) {
            // Shown without the prefix that the general handler adds. Handlers are tried in order,
            // so keeping this one first makes sure an ApiException gets its own text.
            failure = error.message;
        } catch (const std::exception &error) {
            failure = QStringLiteral("Не удалось выйти: ") + QString::fromUtf8(error.what());
        }
        if (failure) {
            self.m_prompts.snackBar(*failure);
            co_return false;
        }
    }
    // Messages that came while the question was open count as seen by the one who left.
    const qint64 hiddenUpTo = hiddenPoint();
    co_await removal.forgetChatLocally(chat.id);
    if (!chat.isDirect) {
        removal.refreshChatList();
        co_return true;
    }
    ChatRecord hidden;
    hidden.id = chat.id;
    hidden.title = title;
    hidden.isDirect = true;
    hidden.hiddenUpTo = hiddenUpTo;
    // Removes any record with this id before appending, so that the hidden one replaces it and a
    // repeated leave adds no duplicate.
    KnownChatsStore::Edit put = [hidden](QList<ChatRecord> &chats) {
        chats.removeIf([&hidden](const ChatRecord &known) { return known.id == hidden.id; });
        chats.append(hidden);
        return true;
    };
    co_await removal.knownChats.change(std::move(put));
    // Like the record, the cursor is written after forgetChatLocally, so that the clean-up cannot
    // take it away again.
    co_await removal.setReadCursor(chat.id, hiddenUpTo);
    co_return true;
}

QCoro::Task<bool> ChatListActions::deleteChatEverywhere(GroupRecord chat, bool quiet,
                                                        ChatRemoval removal) const
{
    const ChatListActions self = *this;
    QList<MemberRecord> others;
    // Own device is kept out of the list, as it has to remain a member to remove the others and
    // then leaves by itself.
    for (const MemberRecord &member : chat.members)
        if (member.deviceId != removal.ownDeviceId)
            others.append(member);
    std::optional<QString> failure;
    try {
        // Starts as true so that a chat with no other device skips the removal and goes straight
        // to leaving.
        bool removed = true;
        if (!others.isEmpty())
            removed = co_await removal.engine->removeLeaves(chat, others);
        if (!removed) {
            if (!quiet)
                self.m_prompts.snackBar(
                    QStringLiteral("Чат сейчас занят — попробуйте удалить ещё раз"));
            co_return false;
        }
        co_await removal.engine->leaveGroup(chat);
    } catch (const ApiException &error) {
        failure = error.message;
    } catch (const std::exception &error) {
        failure = QStringLiteral("Не удалось удалить: ") + QString::fromUtf8(error.what());
    }
    if (failure) {
        if (!quiet)
            self.m_prompts.snackBar(*failure);
        co_return false;
    }
    // Reached only when removing and leaving both succeeded; every failure above returns false
    // with the local data kept, so the user can try again.
    co_await removal.forgetChatLocally(chat.id);
    co_return true;
}

} // namespace kiveta

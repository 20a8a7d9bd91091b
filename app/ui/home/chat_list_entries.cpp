/*
 * Turns the home state's data into the rows of the chat list. assembleChatList drives the rest: it
 * filters and titles the groups, adds known chats, sorts, counts unread, and then either keeps the
 * search matches as a flat list or groups the chats into islands. The order matters, as grouping
 * relies on pinned chats coming first and sums up counts made before it. Nothing is kept between
 * calls.
 */
#include "app/ui/home/chat_list_entries.h"

#include "app/chats/known_chat_groups.h"
#include "app/ui/widgets/formatters.h"

#include <algorithm>

namespace kiveta {

namespace {

QDateTime activityOf(const GroupRecord &chat, const QHash<QString, QDateTime> &activityTimes)
{
    if (const auto found = activityTimes.constFind(chat.id); found != activityTimes.cend())
        return *found;
    return chat.lastMessageAt.value_or(chat.createdAt);
}

// Folds only `text`; `folded` must already be folded, or the two would be compared in different
// forms.
bool contains(const QString &text, const QString &folded)
{
    return foldForSearch(text).contains(folded);
}

} // namespace

QList<GroupRecord> sortChatsForList(QList<GroupRecord> chats, const PinnedMuted &pinnedMuted,
                                    const QHash<QString, QDateTime> &activityTimes)
{
    // Stable, so chats with equal activity times keep the order they came in.
    std::stable_sort(chats.begin(), chats.end(), [&](const GroupRecord &a, const GroupRecord &b) {
        const bool pinnedA = pinnedMuted.isPinned(a.id);
        const bool pinnedB = pinnedMuted.isPinned(b.id);
        if (pinnedA != pinnedB)
            return pinnedA;
        return activityOf(a, activityTimes) > activityOf(b, activityTimes);
    });
    return chats;
}

UnreadCounts countUnread(const QList<GroupRecord> &chats, const QMap<QString, qint64> &readCursors,
                         const QHash<QString, qint64> &newMessageCounts)
{
    UnreadCounts unread;
    for (const GroupRecord &chat : chats) {
        // With 10 messages, 4 read and 2 new the count is 6 + 2 = 8. With 12 read the base is -2
        // and is dropped, so 3 new messages count as 3, not 1. A chat without a cursor counts as
        // wholly unread.
        const qint64 base = chat.messageCount - readCursors.value(chat.id, 0);
        const qint64 fresh = newMessageCounts.value(chat.id, 0);
        const qint64 count = base < 0 ? fresh : fresh + base;
        if (count > 0)
            unread.insert(chat.id, count);
    }
    return unread;
}

bool matchesChatSearch(const GroupRecord &chat, const QString &folded, const QString &ownDeviceId,
                       const AliasOf &aliasOf)
{
    const std::optional<MemberRecord> peer = peerOf(chat, ownDeviceId);
    // A chat's own name takes the place of the peer's shown name, so a named group isn't found by
    // the name of a member.
    if (chat.name ? contains(*chat.name, folded)
                  : peer && contains(shownNameOf(aliasOf, *peer), folded))
        return true;
    // Only a direct chat goes on to the person's own name and username, which an alias may be
    // covering.
    if (!chat.isDirect || !peer)
        return false;
    return contains(peer->displayName, folded) ||
           (peer->username && contains(*peer->username, folded));
}

QList<ChatListEntry> buildChatListEntries(const QList<GroupRecord> &sorted,
                                          const IslandLayout &layout,
                                          const PinnedMuted &pinnedMuted,
                                          const UnreadCounts &unread)
{
    const bool hasSolo =
        std::any_of(sorted.cbegin(), sorted.cend(), [](const GroupRecord &c) { return c.isSolo; });
    QList<ChatListEntry> entries;
    // With no islands and no notes there is nothing to group, and the sorted order is the result.
    if (layout.islands.isEmpty() && !hasSolo) {
        for (const GroupRecord &chat : sorted)
            entries.append(ChatListChatEntry{chat});
        return entries;
    }

    std::optional<ChatListIslandEntry> solo;
    if (const Island *stored = layout.soloIsland())
        solo = ChatListIslandEntry{*stored};
    else if (hasSolo) {
        // Not stored until the user changes it.
        Island unsaved;
        unsaved.title = IslandLayout::kSoloTitle;
        unsaved.solo = true;
        solo = ChatListIslandEntry{unsaved};
    }

    // Island id to its entry's index among `entries`.
    QHash<QString, qsizetype> placed;
    // A muted chat adds to the island's sum but can't set unmutedUnread; one unmuted chat with
    // unread messages is enough to set it.
    auto add = [&](ChatListIslandEntry &island, const GroupRecord &chat) {
        island.chats.append(chat);
        const qint64 count = unread.value(chat.id, 0);
        island.unreadSum += count;
        island.unmutedUnread = island.unmutedUnread || (count > 0 && !pinnedMuted.isMuted(chat.id));
    };
    for (const GroupRecord &chat : sorted) {
        // Checked before pinning, so a chat for yourself stays in the notes island even when
        // pinned.
        if (chat.isSolo && solo) {
            add(*solo, chat);
            continue;
        }
        const std::optional<QString> islandId =
            pinnedMuted.isPinned(chat.id) ? std::nullopt : layout.islandOfChat(chat.id);
        const Island *island = islandId ? layout.islandById(*islandId) : nullptr;
        // A chat stands on its own when it is pinned, has no island, points to an island that no
        // longer exists, or points to the notes island without being a solo chat.
        if (!island || island->solo) {
            entries.append(ChatListChatEntry{chat});
            continue;
        }
        auto at = placed.constFind(island->id);
        if (at == placed.cend()) {
            // The island takes the place of its first, most recently active chat. An index is
            // stored because appending to `entries` may move its elements.
            at = placed.insert(island->id, entries.size());
            entries.append(ChatListIslandEntry{*island});
        }
        add(std::get<ChatListIslandEntry>(entries[*at]), chat);
    }
    // Islands that received no chat follow at the end, in layout order.
    for (const Island &island : layout.islands) {
        if (!island.solo && !placed.contains(island.id))
            entries.append(ChatListIslandEntry{island});
    }
    if (solo) {
        // Finds the first entry that isn't a pinned chat. Inserting here shifts the indexes in
        // `placed`, so it must wait until no chat is left to place.
        const auto below =
            std::find_if(entries.cbegin(), entries.cend(), [&](const ChatListEntry &e) {
                const auto *chat = std::get_if<ChatListChatEntry>(&e);
                return !chat || !pinnedMuted.isPinned(chat->chat.id);
            });
        entries.insert(below - entries.cbegin(), std::move(*solo));
    }
    return entries;
}

ChatList assembleChatList(const ChatListSource &source)
{
    QList<GroupRecord> chats;
    for (const GroupRecord &group : source.groups) {
        // New messages count towards bringing a hidden chat back, so they are passed along with
        // the group.
        if (isChatHidden(source.knownChats, group, source.newMessageCounts.value(group.id, 0)))
            continue;
        chats.append(group.isSolo ? withName(group, soloTitleOf(source.layout, group.id)) : group);
    }
    // Gets the unfiltered groups, so that a chat hidden above is still known to be in the server's
    // list.
    chats += knownChatsAsGroups(source.knownChats, source.groups, source.includeAllKnown,
                                source.lastMessageTimes);
    chats = sortChatsForList(std::move(chats), source.pinnedMuted, source.activityTimes);

    ChatList list;
    if (source.readCursors)
        list.unread = countUnread(chats, *source.readCursors, source.newMessageCounts);
    // Goes over the unread chats before the search narrows the list, so a search doesn't change
    // the unread mark.
    for (auto it = list.unread.cbegin(); it != list.unread.cend(); ++it)
        list.unmutedUnread = list.unmutedUnread || !source.pinnedMuted.isMuted(it.key());

    const QString folded = foldForSearch(source.searchText.trimmed());
    list.searching = !folded.isEmpty();
    if (list.searching) {
        for (const GroupRecord &chat : std::as_const(chats)) {
            if (matchesChatSearch(chat, folded, source.ownDeviceId, source.aliasOf)) {
                list.chats.append(chat);
                list.entries.append(ChatListChatEntry{chat});
            }
        }
        return list;
    }
    list.entries = buildChatListEntries(chats, source.layout, source.pinnedMuted, list.unread);
    // Moved only now, because the grouping above still reads the chats.
    list.chats = std::move(chats);
    return list;
}

} // namespace kiveta

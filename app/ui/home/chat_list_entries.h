#pragma once
// What the chat list shows and in which order: the listed chats less the hidden ones, the known
// chats the server's list lacks, pinned chats first and the later activity first, the unread
// counts, and either the chats that match the search or the chats grouped into islands with the
// notes island right below the pinned chats. Pure: the home state hands in what it keeps.

#include "app/chats/chat_record.h"
#include "app/chats/group_queries.h"
#include "app/chats/islands/island_layout.h"
#include "app/chats/islands/pinned_muted.h"
#include "app/crypto/group_record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace kiveta {

struct ChatListChatEntry
{
    GroupRecord chat;
    bool operator==(const ChatListChatEntry &) const = default;
};

struct ChatListIslandEntry
{
    Island island{};
    QList<GroupRecord> chats{}; // in list order
    qint64 unreadSum = 0;
    // Some unread chat of the island is not muted.
    bool unmutedUnread = false;
    bool operator==(const ChatListIslandEntry &) const = default;
};

using ChatListEntry = std::variant<ChatListChatEntry, ChatListIslandEntry>;
// Chat id to its unread count; only chats with some.
using UnreadCounts = QHash<QString, qint64>;

// Pinned first; within each part the later activity first: the recorded activity time, else the
// last message time, else the creation time.
QList<GroupRecord> sortChatsForList(QList<GroupRecord> chats, const PinnedMuted &pinnedMuted,
                                    const QHash<QString, QDateTime> &activityTimes);
// messageCount less the read count plus the new messages since the fetch; a read count past the
// message count counts the new messages alone.
UnreadCounts countUnread(const QList<GroupRecord> &chats, const QMap<QString, qint64> &readCursors,
                         const QHash<QString, qint64> &newMessageCounts);
// `folded` is the folded, trimmed search text and not empty.
bool matchesChatSearch(const GroupRecord &chat, const QString &folded, const QString &ownDeviceId,
                       const AliasOf &aliasOf);
QList<ChatListEntry> buildChatListEntries(const QList<GroupRecord> &sorted,
                                          const IslandLayout &layout,
                                          const PinnedMuted &pinnedMuted,
                                          const UnreadCounts &unread);

struct ChatListSource
{
    // The published list, else the session's groups.
    QList<GroupRecord> groups;
    QList<ChatRecord> knownChats;
    // Every known chat is listed, not only the closed ones (a session from local state).
    bool includeAllKnown = false;
    QString ownDeviceId;
    AliasOf aliasOf;
    IslandLayout layout;
    PinnedMuted pinnedMuted;
    QHash<QString, QDateTime> activityTimes;
    // Last message times of the known chats that the server's list lacks.
    QHash<QString, QDateTime> lastMessageTimes;
    // None until the read counts are loaded: then nothing counts as unread.
    std::optional<QMap<QString, qint64>> readCursors;
    QHash<QString, qint64> newMessageCounts;
    QString searchText;
};

struct ChatList
{
    // The chats after the search, sorted; the empty panels look only at whether there are any.
    QList<GroupRecord> chats;
    QList<ChatListEntry> entries;
    UnreadCounts unread;
    // For the tray: some chat with unread messages is not muted.
    bool unmutedUnread = false;
    bool searching = false;
};

ChatList assembleChatList(const ChatListSource &source);

} // namespace kiveta

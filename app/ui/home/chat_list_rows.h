#pragma once
// The chat list's rows as the list view paints them: one row per chat outside an island, one
// header per island followed by its chats while it is expanded, each row with the texts, marks
// and counts it shows already worked out. A row's key (the chat id, or the island id) is what the
// list model diffs by.

#include "app/chats/drafts/chat_draft.h"
#include "app/model/message.h"
#include "app/ui/home/chat_list_entries.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace kiveta {

// "09:05" for today, "Вчера", the weekday within a week, else "07.03". A time later than now (a
// clock ahead of this one) shows its time of day: it is not a day of some past week.
QString tileTimeText(const QDateTime &time, const QDateTime &now);
// The row's preview of the last message; without one, what the chat is.
QString chatPreviewText(const GroupRecord &chat, bool closed, const std::optional<Message> &last,
                        const AliasOf &aliasOf);

enum class ChatRowLine { preview, draft, unread };

struct ChatListRow
{
    enum class Kind { chat, island };
    Kind kind = Kind::chat;
    QString key;

    // A chat row.
    GroupRecord chat;
    QString title;
    // The draft (shown after "Черновик: "), the new-message text or the preview.
    ChatRowLine lineKind = ChatRowLine::preview;
    QString line;
    QString time;
    qint64 unread = 0;
    bool emphasised = false;
    bool pinned = false;
    bool muted = false;
    bool closed = false;
    bool selected = false;
    bool peerGone = false;
    bool livePlace = false;
    bool inIsland = false;
    // The key of the island's header the chat sits under; empty outside islands.
    QString islandKey;
    std::optional<QString> soloEmoji;

    // An island header.
    Island island;
    int chatCount = 0;
    qint64 unreadSum = 0;
    bool badgeMuted = false;

    // What a screen reader says for the row.
    QString accessibleText() const;
    bool operator==(const ChatListRow &) const = default;
};

struct ChatRowContext
{
    QString ownDeviceId;
    AliasOf aliasOf;
    QHash<QString, Message> lastMessages;
    ChatDrafts drafts;
    UnreadCounts unread;
    QHash<QString, QDateTime> activityTimes;
    QSet<QString> closedChatIds;
    PinnedMuted pinnedMuted;
    // The emoji of each chat for yourself that has one.
    QHash<QString, QString> soloEmojis;
    QSet<QString> chatsWithPlaces;
    std::optional<QString> shownChatId;
    QDateTime now;
};

ChatListRow chatRow(const GroupRecord &chat, const ChatRowContext &context);
QList<ChatListRow> chatListRows(const QList<ChatListEntry> &entries, const ChatRowContext &context);

} // namespace kiveta

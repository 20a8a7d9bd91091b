/*
 * Computes the list's rows from the entries and a context of lookups by chat id. chatListRows
 * walks the entries in order and calls chatRow for each chat it shows, inside an island or out;
 * chatRow picks the line and the time, with chatPreviewText and tileTimeText for the wording.
 * Nothing is kept between calls, so a change in the context shows once the rows are built again.
 */
#include "app/ui/home/chat_list_rows.h"

#include "app/core/local_time.h"
#include "app/messaging/receipts/receipt_controller.h"
#include "app/model/format_span.h"

namespace kiveta {

namespace {

QDateTime timeOf(const Message &message)
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(message.time));
}

// The prefix keeps the two kinds of key apart: an island and a chat that both have the id "a" give
// "island:a" and "a".
QString islandKey(const Island &island)
{
    return QStringLiteral("island:") + island.id;
}

} // namespace

QString tileTimeText(const QDateTime &time, const QDateTime &now)
{
    const QDateTime t = time.toLocalTime();
    // Counts calendar days in local time, not spans of 24 hours: a message from 23:59 seen at
    // 00:01 is one day old and reads "Вчера".
    const qint64 days = t.date().daysTo(now.toLocalTime().date());
    if (days <= 0)
        return t.toString(QStringLiteral("HH:mm"));
    if (days == 1)
        return QStringLiteral("Вчера");
    // Stops at six days back, because a message seven days old would carry the name of today's
    // weekday. From there on the date is shown.
    if (days < 7) {
        static const QString weekdays[] = {
            QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"), QStringLiteral("Чт"),
            QStringLiteral("Пт"), QStringLiteral("Сб"), QStringLiteral("Вс")};
        // Qt numbers the weekdays from 1 for Monday to 7 for Sunday, hence the shift by one.
        return weekdays[t.date().dayOfWeek() - 1];
    }
    return t.toString(QStringLiteral("dd.MM"));
}

QString chatPreviewText(const GroupRecord &chat, bool closed, const std::optional<Message> &last,
                        const AliasOf &aliasOf)
{
    // Closed is tested first, so a closed chat without a last message says so whatever its kind.
    if (!last) {
        if (closed)
            return QStringLiteral("Чат закрыт");
        if (chat.isSolo)
            return QStringLiteral("Записей пока нет");
        if (chat.isDirect)
            return QStringLiteral("Сообщений пока нет");
        return QStringLiteral("Участников: ") + QString::number(memberUserCount(chat));
    }
    const Message &m = *last;
    // Comes before the payload is looked at, and returns with no "Вы: " or sender name in front.
    if (!m.decrypted)
        return m.own ? QStringLiteral("Текст сообщения не сохранился")
                     : QStringLiteral("Сообщение не удалось расшифровать");
    QString body;
    if (m.deleted)
        body = QStringLiteral("Сообщение удалено");
    else if (!m.payload.text.isEmpty())
        body = maskSpoilers(m.payload.text, m.payload.formats);
    else if (!m.payload.files.isEmpty())
        body = QStringLiteral("Вложение");
    if (m.own)
        return QStringLiteral("Вы: ") + body;
    if (chat.isDirect)
        return body;
    // The sender is found by device id. One who is not among the chat's members gets no name, and
    // the body stands alone.
    for (const MemberRecord &member : chat.members) {
        if (member.deviceId == m.senderDeviceId)
            return shownNameOf(aliasOf, member) + QStringLiteral(": ") + body;
    }
    return body;
}

QString ChatListRow::accessibleText() const
{
    if (kind == Kind::island) {
        QString text = island.title + QStringLiteral(", чатов: ") + QString::number(chatCount);
        if (unreadSum > 0)
            text += QStringLiteral(", непрочитанных: ") + QString::number(unreadSum);
        return text +
               (island.collapsed ? QStringLiteral(", свёрнут") : QStringLiteral(", развёрнут"));
    }
    // Joins the parts in reading order, leaving out an empty time and a zero count, for example
    // "Анна. Новое сообщение. 09:05. Непрочитанных: 1".
    QString text = title + QStringLiteral(". ");
    if (lineKind == ChatRowLine::draft)
        text += QStringLiteral("Черновик: ");
    text += line;
    if (!time.isEmpty())
        text += QStringLiteral(". ") + time;
    if (unread > 0)
        text += QStringLiteral(". Непрочитанных: ") + QString::number(unread);
    return text;
}

ChatListRow chatRow(const GroupRecord &chat, const ChatRowContext &context)
{
    ChatListRow row;
    row.key = chat.id;
    row.chat = chat;
    row.title = displayTitle(chat, context.ownDeviceId, context.aliasOf);
    row.unread = context.unread.value(chat.id, 0);
    row.pinned = context.pinnedMuted.isPinned(chat.id);
    row.muted = context.pinnedMuted.isMuted(chat.id);
    row.closed = context.closedChatIds.contains(chat.id);
    // A muted chat keeps its unread count but is not emphasised.
    row.emphasised = row.unread > 0 && !row.muted;
    row.selected = context.shownChatId == chat.id;
    row.peerGone = isPeerGone(chat, context.ownDeviceId);
    row.livePlace = context.chatsWithPlaces.contains(chat.id);
    // An emoji stored for a chat that is not solo is ignored.
    if (const auto emoji = context.soloEmojis.constFind(chat.id);
        chat.isSolo && emoji != context.soloEmojis.cend())
        row.soloEmoji = *emoji;

    std::optional<Message> last;
    if (const auto found = context.lastMessages.constFind(chat.id);
        found != context.lastMessages.cend())
        last = *found;
    const ChatDraft *draft = context.drafts.find(chat.id);
    // A draft of nothing but spaces counts as none. The line goes to the draft first, then to the
    // unread text, then to the preview: a blank draft with two unread messages gives "Новые
    // сообщения".
    const QString draftText = draft ? draft->text.trimmed() : QString();
    if (!draftText.isEmpty()) {
        row.lineKind = ChatRowLine::draft;
        row.line = draftText;
    } else if (row.unread > 0) {
        row.lineKind = ChatRowLine::unread;
        row.line =
            row.unread == 1 ? QStringLiteral("Новое сообщение") : QStringLiteral("Новые сообщения");
    } else {
        row.line = chatPreviewText(chat, row.closed, last, context.aliasOf);
    }

    // A missing entry gives an invalid time, which starts the fallbacks: the chat record's own
    // time, then that of the last message. If none is valid the row's time stays empty.
    QDateTime time = context.activityTimes.value(chat.id);
    if (!time.isValid() && chat.lastMessageAt)
        time = *chat.lastMessageAt;
    if (!time.isValid() && last)
        time = timeOf(*last);
    if (time.isValid())
        row.time = tileTimeText(time, context.now);
    return row;
}

QList<ChatListRow> chatListRows(const QList<ChatListEntry> &entries, const ChatRowContext &context)
{
    QList<ChatListRow> rows;
    for (const ChatListEntry &entry : entries) {
        if (const auto *chat = std::get_if<ChatListChatEntry>(&entry)) {
            rows.append(chatRow(chat->chat, context));
            continue;
        }
        // The entry is taken to be an island if it is not a chat; a further kind of entry would
        // make std::get throw here.
        const auto &island = std::get<ChatListIslandEntry>(entry);
        ChatListRow header;
        header.kind = ChatListRow::Kind::island;
        header.key = islandKey(island.island);
        header.island = island.island;
        // The count and the sum are set before the collapsed check, so a folded island still
        // reports what it holds. With three chats it gives one row when collapsed and four when
        // expanded.
        header.chatCount = int(island.chats.size());
        header.unreadSum = island.unreadSum;
        header.badgeMuted = !island.unmutedUnread;
        rows.append(header);
        if (island.island.collapsed)
            continue;
        for (const GroupRecord &chat : island.chats) {
            ChatListRow row = chatRow(chat, context);
            // chatRow knows nothing of islands, so the chat's place under the header is filled in
            // afterwards, with the same key the header carries.
            row.inIsland = true;
            row.islandKey = header.key;
            rows.append(row);
        }
    }
    return rows;
}

} // namespace kiveta

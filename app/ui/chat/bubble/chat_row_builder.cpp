/*
 * Turns the message at an index of the context's visible list into the input a bubble is drawn
 * from. Neighbouring messages by the same author, on the same day and in the same topic form a
 * run, and joinsNext is the single test for that; positions, sender headers and footers all follow
 * from it. Data from elsewhere comes through optional callbacks in the context, and a callback
 * that is not set leads to a fallback value. The functions read the context and change nothing in
 * it.
 */
#include "app/ui/chat/bubble/chat_row_builder.h"

#include "app/ui/widgets/formatters.h"

#include <QDateTime>

namespace kiveta {

namespace {

const QString kFormerMember = QStringLiteral("Бывший участник");

// Days are cut in the context's time zone, so run borders and day labels agree with each other.
QDate dayOf(const MessageRowContext &context, Micros time)
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(time), context.timeZone).date();
}

std::optional<RowMember> memberOf(const MessageRowContext &context, const QString &deviceId)
{
    return context.memberOfDevice ? context.memberOfDevice(deviceId) : std::nullopt;
}

const Message *loaded(const MessageRowContext &context, qint64 seq)
{
    return context.loadedMessage ? context.loadedMessage(seq) : nullptr;
}

std::optional<EditState> editOf(const MessageRowContext &context, const Message &message)
{
    // Messages with seq 0 are not looked up, since that value does not identify one; buildRow
    // treats reactions the same way.
    if (message.seq == 0)
        return std::nullopt;
    const auto found = context.edits.constFind(message.seq);
    return found == context.edits.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

// Devices whose members carry the same authorKey count as one author, so their messages can join
// in a run. An unknown member or an empty key falls back to the device id, which keeps such
// devices apart.
QString authorKeyOf(const MessageRowContext &context, const Message &message)
{
    if (message.own)
        return context.ownDeviceId;
    const auto member = memberOf(context, message.senderDeviceId);
    return member && !member->authorKey.isEmpty() ? member->authorKey : message.senderDeviceId;
}

QString effectiveTopicOf(const MessageRowContext &context, const Message &message)
{
    QString id = message.payload.topic.value_or(QString());
    // A reply without a topic takes the one set on the message it answers. This goes one step
    // back, not up the whole chain, and needs the answered message to be loaded.
    if (id.isEmpty() && message.payload.replyTo) {
        if (const Message *replied = loaded(context, *message.payload.replyTo))
            id = replied->payload.topic.value_or(QString());
    }
    if (id.isEmpty() || !context.topic)
        return {};
    const auto topic = context.topic(id);
    // A hidden or unknown topic counts as none, so its messages group with those that have no
    // topic.
    return topic && !topic->hidden ? id : QString();
}

QString effectiveTopicAt(const MessageRowContext &context, int index)
{
    // The prepared list is used just when it matches the visible list in length, since it is read
    // by the same index; otherwise the topic is worked out again.
    if (context.visibleTopics && context.visibleTopics->size() == context.visible.size())
        return context.visibleTopics->at(index);
    return effectiveTopicOf(context, context.visible[index]);
}

bool joinsNext(const MessageRowContext &context, int index)
{
    // Callers rely on out of range indexes giving false: runPositionOf passes -1 for the first
    // row, and runEndIndex stops at the last one.
    if (index < 0 || index + 1 >= context.visible.size())
        return false;
    const Message &earlier = context.visible[index];
    const Message &later = context.visible[index + 1];
    return earlier.own == later.own &&
           authorKeyOf(context, earlier) == authorKeyOf(context, later) &&
           dayOf(context, earlier.time) == dayOf(context, later.time) &&
           effectiveTopicAt(context, index) == effectiveTopicAt(context, index + 1);
}

RunPosition runPositionOf(const MessageRowContext &context, int index)
{
    // Asking the row before whether it joins its next keeps both directions on one rule. With
    // authors A, A, B on one day and topic, the rows are first, last and alone.
    const bool previous = joinsNext(context, index - 1);
    const bool next = joinsNext(context, index);
    if (previous && next)
        return RunPosition::middle;
    if (previous)
        return RunPosition::last;
    if (next)
        return RunPosition::first;
    return RunPosition::alone;
}

int runEndIndex(const MessageRowContext &context, int index)
{
    while (joinsNext(context, index))
        ++index;
    return index;
}

QString memberNameOf(const MessageRowContext &context, const QString &deviceId)
{
    const auto member = memberOf(context, deviceId);
    if (!member)
        return kFormerMember;
    return member->alias.value_or(member->displayName);
}

std::optional<SenderHeader> senderHeaderFor(const MessageRowContext &context, int index)
{
    const Message &message = context.visible[index];
    if (context.direct || message.own)
        return std::nullopt;
    const RunPosition position = runPositionOf(context, index);
    // The header belongs to the top of a run; later rows of the run go without it.
    if (position != RunPosition::alone && position != RunPosition::first)
        return std::nullopt;
    const auto member = memberOf(context, message.senderDeviceId);
    if (!member)
        return SenderHeader{{},           message.senderDeviceId, kFormerMember,
                            std::nullopt, std::nullopt,           {}};
    SenderHeader header;
    header.avatarUrl = member->avatarUrl;
    header.authorId = member->userId;
    header.name = member->alias.value_or(member->displayName);
    // Filled in just when an alias has taken the place of the member's own name.
    if (member->alias)
        header.ownDisplayName = member->displayName;
    header.memberUserId = member->userId;
    header.username = member->username;
    return header;
}

std::optional<QString> dayLabelFor(const MessageRowContext &context, int index)
{
    const QDate day = dayOf(context, context.visible[index].time);
    // The first visible row gets a label in any case, the others when the day differs from the row
    // above.
    if (index > 0 && dayOf(context, context.visible[index - 1].time) == day)
        return std::nullopt;
    return dayLabel(day, dayOf(context, context.now));
}

std::optional<QString> topicLabelFor(const MessageRowContext &context, int index)
{
    if (context.currentView)
        return std::nullopt;
    const QString id = effectiveTopicAt(context, index);
    // The first row is labelled just when it has a topic, later rows when the topic changes.
    // Topics none, a, a, none give no label, a, no label, and then the general label for the
    // return to none.
    if (index == 0 ? id.isEmpty() : id == effectiveTopicAt(context, index - 1))
        return std::nullopt;
    const auto topic = id.isEmpty() || !context.topic ? std::nullopt : context.topic(id);
    if (!topic)
        return QStringLiteral("Общее");
    return topic->emoji ? *topic->emoji + QLatin1Char(' ') + topic->title : topic->title;
}

ReplyQuoteContent quoteOf(const MessageRowContext &context, const Message &replied)
{
    ReplyQuoteContent quote;
    if (replied.own) {
        quote.name = QStringLiteral("Вы");
        quote.authorId = context.ownMemberUserId.value_or(context.ownDeviceId);
    } else {
        quote.name = memberNameOf(context, replied.senderDeviceId);
        const auto member = memberOf(context, replied.senderDeviceId);
        quote.authorId = member ? member->userId : replied.senderDeviceId;
    }
    // A deleted or unreadable message gives no thumbnail; otherwise the first file with a preview
    // supplies it, whatever its place among the files.
    if (!replied.deleted && replied.decrypted) {
        for (const AttachmentRecord &file : replied.payload.files) {
            if (file.preview) {
                quote.thumbnail = file.preview;
                break;
            }
        }
    }
    const auto edit = editOf(context, replied);
    const QString shown = edit ? edit->text : replied.payload.text;
    // The text is left out just when a thumbnail stands for a message without words. A message
    // with neither still gets whatever previewText makes of it.
    if (!quote.thumbnail || !shown.isEmpty())
        quote.text = context.previewText ? context.previewText(replied) : shown;
    return quote;
}

std::optional<ReplyQuoteContent> replyQuoteFor(const MessageRowContext &context,
                                               const Message &message)
{
    if (!message.payload.replyTo)
        return std::nullopt;
    const Message *replied = loaded(context, *message.payload.replyTo);
    // A reply whose target is not loaded still gets a quote, with a placeholder; no quote at all
    // means the message is not a reply.
    if (!replied)
        return ReplyQuoteContent{
            QStringLiteral("Сообщение недоступно"), std::nullopt, std::nullopt, {}};
    return quoteOf(context, *replied);
}

BubbleInput buildRow(const MessageRowContext &context, int index)
{
    // The index must lie within the visible list, as nothing here checks it.
    const Message &message = context.visible[index];
    BubbleInput row;
    row.key = messageKey(message);
    row.message = message;
    row.runPosition = runPositionOf(context, index);
    row.senderHeader = senderHeaderFor(context, index);
    if (message.own) {
        row.authorId = context.ownMemberUserId.value_or(context.ownDeviceId);
        row.authorName = QStringLiteral("Вы");
    } else {
        const auto member = memberOf(context, message.senderDeviceId);
        row.authorId = member ? member->userId : message.senderDeviceId;
        row.authorName = memberNameOf(context, message.senderDeviceId);
    }
    row.groupChat = !context.direct;
    row.edit = editOf(context, message);
    // Text, mentions and formats are switched to the edit together, because spans are positions in
    // their own text and would mark the wrong words in the other.
    row.text = row.edit ? row.edit->text : message.payload.text;
    row.mentions = row.edit ? row.edit->mentions : message.payload.mentions;
    row.formats = row.edit ? row.edit->formats : message.payload.formats;
    row.collapsed = !context.expandedTexts.contains(row.key);
    row.ownMemberUserId = context.ownMemberUserId;
    if (message.seq != 0) {
        const auto found = context.reactions.constFind(message.seq);
        if (found != context.reactions.cend())
            row.reactions = *found;
    }
    const bool ends = row.runPosition == RunPosition::last || row.runPosition == RunPosition::alone;
    // Only a run whose times were opened needs its end looked up.
    const bool timesOpen =
        context.openTimesKey && !ends &&
        *context.openTimesKey == messageKey(context.visible[runEndIndex(context, index)]);
    // The key that opens the times is that of the run's last message, so one key opens the footers
    // of the whole run. The && order above keeps the walk to the run's end from happening when no
    // key is set.
    row.showFooter = ends || timesOpen;
    // A message that stands alone has no other footers to open, so it gets no toggle.
    row.footerToggle = row.runPosition == RunPosition::last;
    row.dayLabel = dayLabelFor(context, index);
    row.topicLabel = topicLabelFor(context, index);
    row.ownDeviceId = context.ownDeviceId;
    row.hasReaders =
        message.own && message.seq != 0 && context.hasReaders && context.hasReaders(message);
    row.replyQuote = replyQuoteFor(context, message);
    // Needs the target loaded, unlike the quote, which also appears as a placeholder.
    row.replyTap = message.payload.replyTo && loaded(context, *message.payload.replyTo);
    row.highlighted = !context.highlightedKey.isEmpty() && row.key == context.highlightedKey;
    row.retrying = message.outboxId && context.retrying && context.retrying(*message.outboxId);
    const bool open = !context.sendingClosed && !context.chatGone;
    // A message still in the outbox offers no actions, nor does a deleted or unreadable one, even
    // in an open chat.
    row.openActions = open && !message.deleted && !message.outboxId && message.decrypted;
    row.react = open;
    row.senderTap = !context.direct;
    // Tiles follow the order of the files, one for each; without the callback the list stays empty
    // even when there are files.
    if (context.tileStatus) {
        for (const AttachmentRecord &file : message.payload.files)
            row.tiles.append(context.tileStatus(message, file));
    }
    row.bigEmoji = message.payload.sticker && context.isAnimatedEmoji &&
                   context.isAnimatedEmoji(*message.payload.sticker);
    return row;
}

} // namespace kiveta

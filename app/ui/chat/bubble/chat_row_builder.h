#pragma once
// The rows of the chat's message list worked out from what the chat screen holds: runs of one
// author, day and topic labels, sender headers, reply quotes, the latest edit, reactions and the
// delivery state of each shown message, as the BubbleInput its bubble is drawn from.

#include "app/model/topic_record.h"
#include "app/ui/chat/bubble/bubble_input.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace kiveta {

// A member of the chat as the rows show it.
struct RowMember
{
    QString userId{};
    QString displayName{};
    std::optional<QString> alias{}; // the account's own name for the person
    QString avatarUrl{};
    QString username{};
    // The device the chat's members and pending removals name first for the person: all of a
    // person's devices share it, so they share runs.
    QString authorKey{};
};

// What the chat screen's state hands the rows; it owns everything referred to and changes the
// plain fields in place.
struct MessageRowContext
{
    const QList<Message> &visible; // the shown messages, the oldest first
    const QHash<qint64, EditState> &edits;
    const QHash<qint64, MessageReactions> &reactions;
    const QSet<QString> &expandedTexts; // message keys of long texts shown in full
    // The topic id the list carries for each shown message, when the screen works them out;
    // without them the rows work them out from the topic lookup.
    const QStringList *visibleTopics = nullptr;
    // The member with the device, or none for a device that is no member any more.
    std::function<std::optional<RowMember>(const QString &deviceId)> memberOfDevice{};
    // Any loaded message of the chat by seq, or null.
    std::function<const Message *(qint64 seq)> loadedMessage{};
    // Someone else has read this own message.
    std::function<bool(const Message &)> hasReaders{};
    // The outbox entry is being sent again right now.
    std::function<bool(const QString &outboxId)> retrying{};
    // A topic of the chat by id, or none.
    std::function<std::optional<TopicRecord>(const QString &topicId)> topic{};
    // The sticker key has an animation of its own.
    std::function<bool(const QString &sticker)> isAnimatedEmoji{};
    // What the attachment tile of a file of the message is doing; idle when not given.
    std::function<TileStatus(const Message &, const AttachmentRecord &)> tileStatus{};
    // The line a reply quote shows for the replied message; its shown text when not given.
    std::function<QString(const Message &)> previewText{};

    QString ownDeviceId{};
    std::optional<QString> ownMemberUserId{};
    bool direct = false;
    bool sendingClosed = false;
    bool chatGone = false;
    QString highlightedKey{};
    std::optional<QString> openTimesKey{}; // the last row of the run whose times are shown
    std::optional<QString> currentView{};  // the chosen topic, none for all messages
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    Micros now{};
};

// The author key of a row: the own device for own messages, else the person's first device.
QString authorKeyOf(const MessageRowContext &context, const Message &message);
// The topic a shown message stands in: its own (or, without one, the replied message's) when
// that topic exists and is not hidden, else the general topic "".
QString effectiveTopicOf(const MessageRowContext &context, const Message &message);
QString effectiveTopicAt(const MessageRowContext &context, int index);
// Shown messages index and index + 1 are of one run.
bool joinsNext(const MessageRowContext &context, int index);
RunPosition runPositionOf(const MessageRowContext &context, int index);
int runEndIndex(const MessageRowContext &context, int index);

std::optional<SenderHeader> senderHeaderFor(const MessageRowContext &context, int index);
std::optional<QString> dayLabelFor(const MessageRowContext &context, int index);
std::optional<QString> topicLabelFor(const MessageRowContext &context, int index);
// How a quote shows the replied message: its author, the first picture's preview, and its
// preview text unless the picture stands for a message without text.
ReplyQuoteContent quoteOf(const MessageRowContext &context, const Message &replied);
std::optional<ReplyQuoteContent> replyQuoteFor(const MessageRowContext &context,
                                               const Message &message);
// The alias or own name of the device's member, "Бывший участник" when there is none.
QString memberNameOf(const MessageRowContext &context, const QString &deviceId);

BubbleInput buildRow(const MessageRowContext &context, int index);

} // namespace kiveta

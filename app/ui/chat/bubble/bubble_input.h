#pragma once
// Everything one row of the message list is drawn from, computed by the row builder on every
// change of the chat screen; plain data, so a row's bubble can tell whether it changed.

#include "app/messaging/outbox/history_assembly.h"
#include "app/model/message.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kiveta {

// Where a row stands in its run of consecutive rows of one author.
enum class RunPosition { alone, first, middle, last };

// The name line and avatar above the first row of another person's run in a group chat.
struct SenderHeader
{
    QString avatarUrl{};
    QString authorId{}; // the member's user id, or the sender device when it is no member now
    QString name{};
    std::optional<QString> ownDisplayName{}; // the person's own name when an alias is shown
    std::optional<QString> memberUserId{};   // none when the sender is no member any more
    QString username{};

    bool operator==(const SenderHeader &) const = default;
};

struct ReplyQuoteContent
{
    QString name{};
    std::optional<QString> authorId{};
    std::optional<QByteArray> thumbnail{}; // encoded preview of the replied photo
    QString text{};

    bool operator==(const ReplyQuoteContent &) const = default;
};

// What the attachment tile of one file is doing, from the screen's tile state.
struct TileStatus
{
    bool busy = false;   // the file is being fetched or saved
    QString errorText{}; // of the last failed fetch
    QString file{};      // the decrypted copy once fetched, else empty
    bool operator==(const TileStatus &) const = default;
};

struct BubbleInput
{
    QString key{}; // messageKey of the message
    Message message{};
    RunPosition runPosition = RunPosition::alone;
    std::optional<SenderHeader> senderHeader{};
    QString authorId{};   // chooses the sender colour
    QString authorName{}; // read by screen readers on every row of the run
    bool groupChat = false;
    // The shown text and its spans: the latest edit's, else the payload's.
    QString text{};
    QList<MentionSpan> mentions{};
    QList<FormatSpan> formats{};
    bool collapsed = true;
    std::optional<QString> ownMemberUserId{};
    std::optional<MessageReactions> reactions{};
    std::optional<EditState> edit{};
    bool showFooter = false;
    bool footerToggle = false; // the time can be tapped to show the run's times
    std::optional<QString> dayLabel{};
    std::optional<QString> topicLabel{};
    QString ownDeviceId{};
    bool hasReaders = false;
    std::optional<ReplyQuoteContent> replyQuote{};
    bool replyTap = false;
    bool highlighted = false;
    bool retrying = false;
    bool openActions = false;
    bool react = false;
    bool senderTap = false;
    bool bigEmoji = false;     // the sticker has an animation of its own
    QList<TileStatus> tiles{}; // by file; a file beyond the list is idle

    bool operator==(const BubbleInput &) const = default;
};

} // namespace kiveta

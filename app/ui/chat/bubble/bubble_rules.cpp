/*
 * Works out what a bubble shows and how it is shaped from the values passed in, keeping no state
 * between calls. Message state picks the delivery mark and gates the reactions and the link
 * preview. The position within a run picks gaps and corners, while the viewport width, the kind of
 * chat and the side give the widths. Sizes come from the shared bubble style, so changing a number
 * there changes the results here.
 */
#include "app/ui/chat/bubble/bubble_rules.h"

#include "app/messaging/link_previews/link_preview.h"
#include "app/ui/chat/bubble/bubble_style.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

constexpr int kShownReactions = 3;

// FNV-1a over the UTF-16 units: unlike qHash it is the same in every process and Qt version.
quint32 stableHash(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        // A whole 16-bit unit is mixed in at a time, and the unsigned product wraps at 32 bits as
        // the hash intends. Changing either step would give users other colours.
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

DeliveryMark deliveryMarkOf(const Message &message, bool hasReaders, bool retrying)
{
    // The checks run from the strongest state down. A retry comes first so that a held message
    // being sent again reads as sending, not failed.
    if (retrying)
        return DeliveryMark::sending;
    if (!message.own)
        return DeliveryMark::none;
    // A held message can still carry its outboxId, so this check must come before the outbox one,
    // or the failure would show as sending.
    if (message.held)
        return DeliveryMark::failed;
    if (message.outboxId)
        return DeliveryMark::sending;
    if (!message.deleted && message.decrypted)
        return hasReaders ? DeliveryMark::read : DeliveryMark::sent;
    return DeliveryMark::none;
}

ReactionChips reactionChipsOf(const MessageReactions &reactions, const QString &ownDeviceId)
{
    // Stays empty when the device has no reaction here; the selection test below relies on that.
    QString own;
    for (const ReactorReaction &reaction : reactions.byReactor) {
        if (reaction.reactor == ownDeviceId)
            own = reaction.emoji;
    }
    QList<const EmojiReactors *> shown;
    for (const EmojiReactors &entry : reactions.byEmoji)
        shown.append(&entry);
    ReactionChips result;
    // With five emoji and the own one fifth, hidden is 2 and the own index 4 is past the shown
    // three, so the chips are the first, second and fifth. Without an own reaction the search ends
    // at cend, which also counts as not shown, and the separate cend check then keeps the third
    // entry instead of dereferencing the end.
    if (shown.size() > kShownReactions) {
        result.hidden = int(shown.size()) - kShownReactions;
        const auto ownEntry = std::find_if(shown.cbegin(), shown.cend(),
                                           [&](const EmojiReactors *e) { return e->emoji == own; });
        const bool ownShown = ownEntry - shown.cbegin() < kShownReactions;
        const EmojiReactors *third = ownEntry != shown.cend() && !ownShown ? *ownEntry : shown[2];
        shown = {shown[0], shown[1], third};
    }
    for (const EmojiReactors *entry : shown)
        result.chips.append(
            {entry->emoji, int(entry->reactors.size()), !own.isEmpty() && entry->emoji == own});
    return result;
}

bool reactionsShown(const BubbleInput &input)
{
    return input.reactions && !input.reactions->isEmpty() && !input.message.deleted &&
           input.message.decrypted;
}

std::optional<LinkPreview> linkPreviewShown(const Message &message, const QString &text,
                                            const QList<FormatSpan> &formats)
{
    const auto &link = message.payload.link;
    if (message.deleted || !message.decrypted || !link || link->isEmpty())
        return std::nullopt;
    // The links are taken from the text passed in, so a preview whose link was edited out of that
    // text is dropped.
    const QList<LinkSegment> segments = extractLinks(text);
    const bool inText = std::any_of(segments.cbegin(), segments.cend(), [&](const LinkSegment &s) {
        return s.url && *s.url == link->url;
    });
    if (!inText)
        return std::nullopt;
    const QString address = link->url.toString();
    const qsizetype at = text.indexOf(address);
    if (at < 0)
        return link;
    const qsizetype end = at + address.size();
    // Both ranges are half open, so a spoiler that merely touches the link does not hide it. For a
    // link at 7 to 28, a span of 7 to 12 overlaps and a span of 0 to 7 does not.
    for (const FormatSpan &span : formats) {
        if (span.style == FormatStyle::spoiler && span.at < end && at < span.at + span.len)
            return std::nullopt;
    }
    return link;
}

bool mentionsUser(const QList<MentionSpan> &mentions, const std::optional<QString> &userId)
{
    // Without a known user id no mention can match.
    if (!userId)
        return false;
    return std::any_of(mentions.cbegin(), mentions.cend(),
                       [&](const MentionSpan &span) { return span.userId == *userId; });
}

double bubbleMaxWidth(double viewWidth, bool groupChat, bool own)
{
    // The share applies until the cap: a view of 600 gives 450, one of 1000 would give 750 and is
    // held at 560. Other people's bubbles in a group give up the avatar column as well.
    const double base = std::min(st.maxWidthShare * viewWidth, st.maxWidth);
    return groupChat && !own ? base - st.avatarColumn : base;
}

double bubbleTextWidth(double viewWidth, bool groupChat, bool own)
{
    // Must subtract the same avatar column as bubbleMaxWidth, or text and bubble would drift
    // apart; the stripe of a group bubble comes off the text alone.
    const double base = std::min(st.maxWidthShare * viewWidth, st.maxWidth) - st.textInset;
    return groupChat && !own ? base - st.avatarColumn - st.stripeWidth : base;
}

RunGaps runGaps(RunPosition position)
{
    const bool joinsPrevious = position == RunPosition::middle || position == RunPosition::last;
    const bool joinsNext = position == RunPosition::first || position == RunPosition::middle;
    return {joinsPrevious ? st.runGapInside : st.runGapOutside,
            joinsNext ? st.runGapInside : st.runGapOutside};
}

Corners runCorners(RunPosition position, bool own)
{
    const bool joinsPrevious = position == RunPosition::middle || position == RunPosition::last;
    const bool joinsNext = position == RunPosition::first || position == RunPosition::middle;
    const double top = joinsPrevious ? st.cornerInside : st.cornerRadius;
    const double bottom = joinsNext ? st.cornerInside : st.cornerRadius;
    // Starts fully round; then just the sender's side, right for own and left for others, takes
    // the tighter corners where the bubble meets a neighbour of its run.
    Corners corners{st.cornerRadius, st.cornerRadius, st.cornerRadius, st.cornerRadius};
    if (own) {
        corners.topRight = top;
        corners.bottomRight = bottom;
    } else {
        corners.topLeft = top;
        corners.bottomLeft = bottom;
    }
    return corners;
}

QColor senderColour(const QString &userId, bool dark)
{
    static const std::array<QColor, 6> darkColours{QColor(247, 171, 147), QColor(235, 203, 139),
                                                   QColor(169, 196, 146), QColor(216, 177, 209),
                                                   QColor(141, 197, 213), QColor(181, 187, 229)};
    static const std::array<QColor, 6> lightColours{QColor(144, 77, 56),  QColor(120, 91, 25),
                                                    QColor(78, 102, 56),  QColor(119, 84, 113),
                                                    QColor(47, 102, 117), QColor(88, 92, 129)};
    // One index serves both arrays, so they must keep equal lengths. Changing the length or order
    // moves users to other colours.
    const size_t index = stableHash(userId) % darkColours.size();
    return dark ? darkColours[index] : lightColours[index];
}

QColor linkColour(bool dark)
{
    return dark ? QColor(169, 196, 220) : QColor(59, 95, 138);
}

QColor readMarkColour(bool dark)
{
    return dark ? QColor(163, 190, 140) : QColor(70, 112, 58);
}

QString clockTime(Micros time, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(time), zone).toString(QStringLiteral("HH:mm"));
}

} // namespace kiveta

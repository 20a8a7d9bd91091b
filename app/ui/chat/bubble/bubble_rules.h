#pragma once
// The pure rules of a message bubble: its delivery mark, which reaction chips it shows, whether
// the link preview shows, whether the message mentions the user, its widths, gaps and corners,
// and the sender colours.

#include "app/ui/chat/bubble/bubble_input.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kiveta {

DeliveryMark deliveryMarkOf(const Message &message, bool hasReaders, bool retrying);

struct ReactionChipItem
{
    QString emoji{};
    int count = 0;
    bool selected = false; // the user's own reaction

    bool operator==(const ReactionChipItem &) const = default;
};

struct ReactionChips
{
    int hidden = 0; // emoji left out, behind the "+" chip
    QList<ReactionChipItem> chips{};

    bool operator==(const ReactionChips &) const = default;
};

// The own reaction is the one whose reactor key is the own device id.
ReactionChips reactionChipsOf(const MessageReactions &reactions, const QString &ownDeviceId);
// Reactions show on a readable message that has any.
bool reactionsShown(const BubbleInput &input);

// The payload's preview when it belongs to a link of the shown text and that link's first
// occurrence is not under a spoiler.
std::optional<LinkPreview> linkPreviewShown(const Message &message, const QString &text,
                                            const QList<FormatSpan> &formats);

bool mentionsUser(const QList<MentionSpan> &mentions, const std::optional<QString> &userId);

// Widths follow the list's viewport: a bubble never grows with a window the list does not fill.
double bubbleMaxWidth(double viewWidth, bool groupChat, bool own);
double bubbleTextWidth(double viewWidth, bool groupChat, bool own);

struct RunGaps
{
    double top = 0;
    double bottom = 0;
    bool operator==(const RunGaps &) const = default;
};
RunGaps runGaps(RunPosition position);

struct Corners
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    bool operator==(const Corners &) const = default;
};
Corners runCorners(RunPosition position, bool own);

// One of six colours per brightness, the same for a user id on every run and device.
QColor senderColour(const QString &userId, bool dark);
QColor linkColour(bool dark);
QColor readMarkColour(bool dark);

// Two-digit local hours and minutes.
QString clockTime(Micros time, const QTimeZone &zone);

} // namespace kiveta

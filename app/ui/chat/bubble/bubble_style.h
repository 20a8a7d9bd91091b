#pragma once
// Sizes of the chat's message bubbles, their chips, quotes, reaction chips, cards and photo
// grid, in logical pixels; font sizes in pixels before the desktop's text scale.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct BubbleStyle
{
    // Text sizes (pixels) and line heights (times the size).
    double textScale;  // the desktop reads the phone-sized type slightly larger
    double textPixels; // the message text
    double textLineHeight;
    double namePixels;
    double nameLineHeight;
    double metaPixels; // time, edited mark, delivery text
    double metaLineHeight;
    double chipPixels; // day and topic chips
    double captionPixels;
    double emojiChipPixels; // a reaction's emoji
    double bigEmojiPixels;
    double metaOpacity;       // of the meta colour against the text colour
    double captionLineHeight; // cards' and file rows' texts
    double quoteLineHeight;
    double chipLineHeight;
    double bigEmojiGlyphShare; // of the big emoji's box the glyph fills
    double markStrokeFactor;   // delivery marks against the glyph grid's stroke
    double avatarLetterShare;
    double accentTintLight; // of the accent over the surface in own bubbles
    double accentTintDark;
    double mutedTintLight; // of the secondary text over the window in muted boxes
    double mutedTintDark;
    int placeTitleLines;
    int trackSummaryLines;
    double chipBorder;

    // The row.
    double maxWidthShare; // of the list's viewport
    double maxWidth;
    double textInset;    // bubble width minus text width
    double avatarColumn; // the indent of other people's bubbles in a group chat
    double avatarSize;
    double avatarRing;
    double stripeWidth;
    double stripeGap; // between the stripe and the text column
    double runGapInside;
    double runGapOutside;
    double cornerRadius;
    double cornerInside; // the sender's side within a run
    double highlightRadius;
    double highlightOpacity;
    int highlightMs; // the highlight's coming in and going out
    int highlightFrameMs;

    // Inside the bubble.
    double paddingX;
    double paddingXGroup; // another person's bubble in a group chat
    double paddingY;
    double nameGap;
    double quoteGap;
    double filesGap;
    double linkGap;
    double footerGap;
    double controlsGap;
    double editedGap;
    double markGap;
    double failedGap;
    double sendingMark;
    double sentMark;
    double readMark;
    double failedMark;
    double reactionsGap;
    double reactionsOwnInset;
    double removeUnsentIcon;
    double removeUnsentPadding;

    // The time column beside another person's bubble.
    double timeColumnInset;
    double timeInsetY;
    double timeInsetRight;
    double timeToggleBottom;
    double dottedGap;
    double dottedHeight;
    double dottedOpacity;

    // Chips above a row.
    double dayChipMargin;
    double topicChipBottom;
    double chipRadius;
    double chipPaddingX;
    double chipPaddingY;

    // The reply quote.
    double quoteBar;
    double quoteGapX;
    double quoteThumb;
    double quoteThumbRadius;
    int quoteLines;
    int quoteThumbDecode; // the width a quoted photo is decoded at

    // Reaction chips.
    double reactionHeight;
    double reactionPaddingX;
    double reactionCountGap;
    double reactionBorderOpacity;

    // The action buttons of a failed send.
    double actionPaddingX;
    double actionPaddingY;
    double actionRadius;

    // The photo grid and file tiles.
    double gridGap;
    double tileRadius;
    double fileRowHeight;
    double fileIcon;
    double fileGap;
    double retryPadding;
    double ringSize;
    double ringStroke;
    double ringBackdrop;
    int ringTurnMs; // one turn of a busy tile's ring
    int ringFrameMs;
    double tileDimOpacity;
    double labelPadding;
    double labelOpacity;
    double saveButton; // the round save button over a fetched picture
    double saveMargin;
    double savePadding;
    double saveBusyOpacity;

    // Place and track cards.
    double cardRadius;
    double placeImageShare; // height against width
    double trackDrawingShare;
    double trackCompactShare;
    double cardGap;
    double cardIcon;
};

constexpr BubbleStyle bubbleStyle(const BaseStyle &base)
{
    return {.textScale = 1.1,
            .textPixels = 13,
            .textLineHeight = 1.35,
            .namePixels = 12,
            .nameLineHeight = 1.35,
            .metaPixels = 10,
            .metaLineHeight = 1.1,
            .chipPixels = 11,
            .captionPixels = 11.5,
            .emojiChipPixels = 13,
            .bigEmojiPixels = 128,
            .metaOpacity = 0.75,
            .captionLineHeight = 1.3,
            .quoteLineHeight = 1.25,
            .chipLineHeight = 1.0,
            .bigEmojiGlyphShare = 0.8,
            .markStrokeFactor = 1.15,
            .avatarLetterShare = 0.42,
            .accentTintLight = 0.16,
            .accentTintDark = 0.3,
            .mutedTintLight = 0.1,
            .mutedTintDark = 0.04,
            .placeTitleLines = 2,
            .trackSummaryLines = 2,
            .chipBorder = double(base.outlineWidth),
            .maxWidthShare = 0.75,
            .maxWidth = 560,
            .textInset = 24,
            .avatarColumn = 19.5,
            .avatarSize = 19,
            .avatarRing = 2,
            .stripeWidth = 3,
            .stripeGap = 3,
            .runGapInside = 1,
            .runGapOutside = 4,
            .cornerRadius = 14,
            .cornerInside = 4,
            .highlightRadius = 12,
            .highlightOpacity = 0.14,
            .highlightMs = 300,
            .highlightFrameMs = 16,
            .paddingX = double(base.spacing.regular),
            .paddingXGroup = 15,
            .paddingY = 8,
            .nameGap = 3,
            .quoteGap = 6,
            .filesGap = double(base.spacing.small),
            .linkGap = 6,
            .footerGap = 2,
            .controlsGap = 2,
            .editedGap = 6,
            .markGap = double(base.spacing.small),
            .failedGap = 6,
            .sendingMark = 12,
            .sentMark = 13,
            .readMark = 14,
            .failedMark = 13,
            .reactionsGap = double(base.spacing.small),
            .reactionsOwnInset = 14,
            .removeUnsentIcon = 18,
            .removeUnsentPadding = 4,
            .timeColumnInset = 6,
            .timeInsetY = 8,
            .timeInsetRight = 16,
            .timeToggleBottom = 4.6,
            .dottedGap = 2,
            .dottedHeight = 1.4,
            .dottedOpacity = 0.7,
            .dayChipMargin = 10,
            .topicChipBottom = 8,
            .chipRadius = 10,
            .chipPaddingX = 10,
            .chipPaddingY = double(base.spacing.small),
            .quoteBar = 3,
            .quoteGapX = 8,
            .quoteThumb = 34,
            .quoteThumbRadius = 4,
            .quoteLines = 2,
            .quoteThumbDecode = 96,
            .reactionHeight = 22,
            .reactionPaddingX = 8,
            .reactionCountGap = double(base.spacing.small),
            .reactionBorderOpacity = 0.2,
            .actionPaddingX = 6,
            .actionPaddingY = 8,
            .actionRadius = 4,
            .gridGap = 3,
            .tileRadius = 8,
            .fileRowHeight = 30,
            .fileIcon = 18,
            .fileGap = 8,
            .retryPadding = 8,
            .ringSize = 24,
            .ringStroke = 2,
            .ringBackdrop = 40,
            .ringTurnMs = 1000,
            .ringFrameMs = 40,
            .tileDimOpacity = 0.45,
            .labelPadding = 6,
            .labelOpacity = 0.65,
            .saveButton = 32,
            .saveMargin = 6,
            .savePadding = 6,
            .saveBusyOpacity = 0.45,
            .cardRadius = 10,
            .placeImageShare = 0.5,
            .trackDrawingShare = 0.5,
            .trackCompactShare = 0.3,
            .cardGap = 6,
            .cardIcon = 20};
}

inline constexpr BubbleStyle kBubble = bubbleStyle(kBase);

} // namespace kiveta::style

#pragma once
// Sizes of the topic views and the topic dialog, derived from the base style. Text sizes named
// `...Pixels` are logical pixels.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct TopicListStyle
{
    int paddingX;
    int paddingY;
    int leading;          // the circle's diameter
    double leadingPixels; // the "#" or emoji inside it
    int leadingGap;
    int lockIcon;
    int lockGap;
    int chevron;
    int trailingGap; // between the texts and the time or badge column
    int timeBadgeGap;
    int badgeHeight;
    int badgeMinWidth;
    int badgePaddingX;
    int badgePixels;
    int titleLines;
    int subtitleLines;
    int lineGap; // between the title and the subtitle
    int groupHeight;
    int arrow;
    int divider;
    int focusWidth;
    int focusRadius;
    int hoverTint; // per cent of the text colour over the window
    int allTint;   // per cent of the accent in the whole chat's circle
    int allIcon;
    int dividerTint; // per cent of the outline colour
};

struct TopicChipsStyle
{
    int stripHeight;
    int stripRadius;
    int outlineWidth;
    int marginLeft;
    int marginTop;
    int marginRight;
    int rowPadding; // at both ends of the chips' row
    int chipGap;
    int chipPaddingX;
    int chipPaddingY;
    int chipRadius;
    int animationMs;
    int labelMaxWidth;
    double hashPixels;
    double hashOpacity;
    int hashGap;
    double emojiPixels;
    int emojiGap;
    int lockIcon;
    int lockGap;
    double labelPixels;
    int badgeGap;
    double badgePixels;
    double badgeLineHeight;
    int badgeMinWidth;
    int badgePaddingX;
    int badgePaddingY;
    int badgeRadius;
    int containerTint; // per cent of the accent over the strip for a selected chip
    int hoverTint;     // per cent of the text colour
    int pressedTint;
    int focusWidth;
};

struct HiddenTopicsStyle
{
    double maxHeightFactor; // of the screen's height
    int padding;
    int headerGap;
    int rowPaddingY;
    int leading;
    double leadingPixels;
    int leadingGap;
    int titleLines;
    int titlePointSize;
    int focusWidth;
    int focusRadius;
    int hoverTint; // per cent of the text colour
    int pressedTint;
    int sampleWidth; // the width a row's size hint is measured at
};

struct TopicDialogStyle
{
    int width;
    int padding;
    int spacing; // between the title, the row and the buttons
    int emojiButton;
    int emojiRadius;
    double emojiPixels;
    int addIcon;
    int rowGap; // between the emoji button and the name field
    int buttonGap;
    int titlePointSize;
    int emojiTint; // per cent of the accent in the emoji tile's fill
    int emojiHoverTint;
    int emojiPressedTint;
    int focusWidth;
};

struct TopicsStyle
{
    TopicListStyle list;
    TopicChipsStyle chips;
    HiddenTopicsStyle hidden;
    TopicDialogStyle dialog;
};

constexpr TopicsStyle topicsStyle(const BaseStyle &base)
{
    TopicsStyle s{};
    s.list = {.paddingX = 16,
              .paddingY = 10,
              .leading = 40,
              .leadingPixels = 18,
              .leadingGap = base.spacing.regular,
              .lockIcon = 16,
              .lockGap = base.spacing.small,
              .chevron = 20,
              .trailingGap = base.spacing.regular,
              .timeBadgeGap = base.spacing.small,
              .badgeHeight = 20,
              .badgeMinWidth = 20,
              .badgePaddingX = 6,
              .badgePixels = 12,
              .titleLines = 2,
              .subtitleLines = 2,
              .lineGap = 2,
              .groupHeight = 44,
              .arrow = 20,
              .divider = base.outlineWidth,
              .focusWidth = base.focusWidth,
              .focusRadius = 6,
              .hoverTint = 5,
              .allTint = 16,
              .allIcon = 22,
              .dividerTint = 70};
    s.chips = {.stripHeight = 40,
               .stripRadius = 20,
               .outlineWidth = base.outlineWidth,
               .marginLeft = 8,
               .marginTop = 6,
               .marginRight = 8,
               .rowPadding = 12,
               .chipGap = 2,
               .chipPaddingX = 10,
               .chipPaddingY = 6,
               .chipRadius = 16,
               .animationMs = 200,
               .labelMaxWidth = 200,
               .hashPixels = 14,
               .hashOpacity = 0.65,
               .hashGap = 4,
               .emojiPixels = 14,
               .emojiGap = 5,
               .lockIcon = 13,
               .lockGap = 3,
               .labelPixels = 13.5,
               .badgeGap = 5,
               .badgePixels = 10,
               .badgeLineHeight = 1.4,
               .badgeMinWidth = 16,
               .badgePaddingX = 4,
               .badgePaddingY = 1,
               .badgeRadius = 8,
               .containerTint = 18,
               .hoverTint = 5,
               .pressedTint = 10,
               .focusWidth = base.focusWidth};
    s.hidden = {.maxHeightFactor = 0.6,
                .padding = 16,
                .headerGap = base.spacing.small,
                .rowPaddingY = 8,
                .leading = 36,
                .leadingPixels = 16,
                .leadingGap = base.spacing.regular,
                .titleLines = 2,
                .titlePointSize = base.text.body + 3,
                .focusWidth = base.focusWidth,
                .focusRadius = 6,
                .hoverTint = 5,
                .pressedTint = 10,
                .sampleWidth = 360};
    s.dialog = {.width = 380,
                .padding = base.spacing.page,
                .spacing = base.spacing.page - base.spacing.small,
                .emojiButton = 48,
                .emojiRadius = 10,
                .emojiPixels = 24,
                .addIcon = base.iconSize,
                .rowGap = base.spacing.regular,
                .buttonGap = base.spacing.regular / 2,
                .titlePointSize = base.text.heading,
                .emojiTint = 14,
                .emojiHoverTint = 18,
                .emojiPressedTint = 22,
                .focusWidth = base.focusWidth};
    return s;
}

inline constexpr TopicsStyle kTopics = topicsStyle(kBase);

} // namespace kiveta::style

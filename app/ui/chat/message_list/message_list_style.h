#pragma once
// Sizes of the message list and its jump-to-latest button, in logical pixels.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct MessageListStyle
{
    int buttonIcon;
    int buttonPadding; // around the icon
    int buttonMargin;  // from the list's right and bottom edges
    int buttonShadow;
    int badgeOffset; // beyond the button's top right corner
    int badgeHeight;
    int badgePaddingX;
    double badgePixels;
    int emptyTextMargin;  // on each side of the text that stands in for an empty list
    int lineStep;         // Up and Down
    int pageOverlap;      // what Page Up and Page Down keep of the previous screen
    double buttonScreens; // how far from the latest end the button shows by itself, in screens
    int highlightMs;
    int latestAnimationMs;
    int olderRowsScreens; // how near the oldest row a scroll asks for older rows, in screens
};

constexpr MessageListStyle messageListStyle(const BaseStyle &)
{
    return {.buttonIcon = 22,
            .buttonPadding = 10,
            .buttonMargin = 12,
            .buttonShadow = 2,
            .badgeOffset = 4,
            .badgeHeight = 18,
            .badgePaddingX = 5,
            .badgePixels = 11,
            .emptyTextMargin = 32,
            .lineStep = 40,
            .pageOverlap = 40,
            .buttonScreens = 1.5,
            .highlightMs = 1500,
            .latestAnimationMs = 300,
            .olderRowsScreens = 1};
}

inline constexpr MessageListStyle kMessageList = messageListStyle(kBase);

} // namespace kiveta::style

#pragma once
// Sizes of the chat screen's small views, in logical pixels.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct PinnedBarStyle
{
    int marginLeft;
    int marginTop;
    int marginRight;
    int height;
    int radius;
    int leadingGap; // before the pin
    int pinSize;
    int pinGap;        // between the pin and the text
    int trailingGap;   // after the text when there is no unpin button
    double lineHeight; // of the text, in its font's line heights
    int closeIcon;
    int closeButton; // the compact button's box
};

struct PhotoTileStyle
{
    int size;
    int radius;
    int previewPixels; // the preview's shorter side is decoded at most this long
    int placeholderIcon;
    double veilOpacity;
    int ring;
    double ringStroke;
    double errorOpacity;
    int errorIcon;
    double removeOpacity;
    int removeIcon;
    int removePadding; // between the cross and its circle
    int removeMargin;  // around the circle
    int addBorder;
};

struct MenuItemStyle
{
    int largeIcon;
    int smallIcon;
    int largeGap;
    int smallGap;
    int largeInsetX;
    int largeInsetY;
    int smallInsetX;
    int smallInsetY;
    int inkRadius;
    double hoverInk; // opacity of the text colour over a hovered or focused item
    double pressedInk;
};

struct DividerStyle
{
    int paddingX;
    int paddingY;
    int textGap; // between the text and each line
    int line;
};

struct FeedNoteStyle
{
    int paddingX;
    int paddingY;
    int ring;
    double ringStroke;
    int ringGap;
};

struct ChatViewsStyle
{
    PinnedBarStyle pinnedBar;
    PhotoTileStyle photoTile;
    MenuItemStyle menuItem;
    DividerStyle divider;
    FeedNoteStyle feedNote;
    ControlStates states;
    int focusWidth;
};

constexpr ChatViewsStyle chatViewsStyle(const BaseStyle &base)
{
    return {
        .pinnedBar = {.marginLeft = 8,
                      .marginTop = 6,
                      .marginRight = 8,
                      .height = 40,
                      .radius = 20,
                      .leadingGap = 12,
                      .pinSize = 16,
                      .pinGap = 8,
                      .trailingGap = 12,
                      .lineHeight = 1.0,
                      .closeIcon = 18,
                      .closeButton = 32},
        .photoTile = {.size = 64,
                      .radius = 8,
                      .previewPixels = 192,
                      .placeholderIcon = 24,
                      .veilOpacity = 0.45,
                      .ring = 20,
                      .ringStroke = 2,
                      .errorOpacity = 0.8,
                      .errorIcon = 22,
                      .removeOpacity = 0.6,
                      .removeIcon = 14,
                      .removePadding = 2,
                      .removeMargin = 6,
                      .addBorder = base.outlineWidth},
        .menuItem = {.largeIcon = 34,
                     .smallIcon = 28,
                     .largeGap = 8,
                     .smallGap = 6,
                     .largeInsetX = 4,
                     .largeInsetY = 12,
                     .smallInsetX = 18,
                     .smallInsetY = 10,
                     .inkRadius = 12,
                     .hoverInk = 0.06,
                     .pressedInk = 0.12},
        .divider = {.paddingX = 12, .paddingY = 10, .textGap = 12, .line = base.outlineWidth},
        .feedNote = {.paddingX = 24, .paddingY = 16, .ring = 16, .ringStroke = 2, .ringGap = 12},
        .states = base.states,
        .focusWidth = base.focusWidth};
}

inline constexpr ChatViewsStyle kChatViews = chatViewsStyle(kBase);

} // namespace kiveta::style

#pragma once
// Sizes of the home screen's pages, derived from the base style.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

// The session page: a heading, what the session runs and its actions.
struct SessionPageStyle
{
    int margin;
    int spacing;
    int headingPointSize;
    int actionSpacing;
};

// The painted chat list: its chat rows, island headers and unread badges.
struct ChatListStyle
{
    int rowHeight;
    int paddingX;
    int avatarSize;
    int avatarGap; // between the avatar and the texts
    // The marks stacked on a chat's avatar: the live place at the top right, the chat's kind
    // (a group, notes) at the bottom right, each in a small circle that overhangs the avatar.
    int placeIconSize;
    double placePadding;
    int placeOverhang;
    int kindIconSize;
    double kindPadding;
    double kindRing;
    int kindOverhang;
    int titleGap; // before the mark after the title
    int timeGap;
    int markIconSize;
    int pinIconSize;
    int trailingGap; // before the pin and the badge
    int badgeHeight;
    int badgeMinWidth;
    int badgePaddingX;
    int badgePixelSize;
    int islandIndent;
    int islandLineWidth;
    int headerHeight;
    int headerPaddingLeft;
    int headerPaddingRight;
    int arrowSize;
    int arrowGap;
    int arrowTurnMs;
    int islandGlyphSize;
    int islandGlyphGap;
    int countGap;
    int bottomPadding;
    int divider;
    int focusWidth;
    // Tints of a row over the window, in per cent of the colour's opacity.
    int selectedTint;
    int emphasisedTint;
    int peerGoneTint;
};

// The chat list's menus and sheets: a header with the chat's avatar or the island's glyph, a
// bold title and a second line, dividers and the entries.
struct MenuSheetStyle
{
    int width;
    int avatarSize;
    int islandGlyphSize;
    int headerPaddingX;
    int headerPaddingY;
    int headerGap; // between the avatar or glyph and the texts
    int dividerMarginY;
    int divider;
    double letterFactor;
};

struct HomeStyle
{
    SessionPageStyle sessionPage;
    ChatListStyle chatList;
    MenuSheetStyle menuSheet;
};

constexpr HomeStyle homeStyle(const BaseStyle &base)
{
    HomeStyle s{};
    s.sessionPage = {.margin = base.spacing.page,
                     .spacing = base.spacing.regular,
                     .headingPointSize = base.text.heading,
                     .actionSpacing = base.spacing.regular};
    s.chatList = {.rowHeight = 72,
                  .paddingX = base.spacing.regular,
                  .avatarSize = 44,
                  .avatarGap = base.spacing.regular,
                  .placeIconSize = 17,
                  .placePadding = 1.5,
                  .placeOverhang = 3,
                  .kindIconSize = 11,
                  .kindPadding = 2.5,
                  .kindRing = 2,
                  .kindOverhang = 2,
                  .titleGap = 6,
                  .timeGap = 8,
                  .markIconSize = 15,
                  .pinIconSize = 14,
                  .trailingGap = 8,
                  .badgeHeight = 20,
                  .badgeMinWidth = 20,
                  .badgePaddingX = 6,
                  .badgePixelSize = 12,
                  .islandIndent = 8,
                  .islandLineWidth = 2,
                  .headerHeight = 58,
                  .headerPaddingLeft = 6,
                  .headerPaddingRight = 16,
                  .arrowSize = 28,
                  .arrowGap = 2,
                  .arrowTurnMs = 220,
                  .islandGlyphSize = 26,
                  .islandGlyphGap = 10,
                  .countGap = 8,
                  .bottomPadding = 16,
                  .divider = 1,
                  .focusWidth = base.focusWidth,
                  .selectedTint = 18,
                  .emphasisedTint = 10,
                  .peerGoneTint = 8};
    s.menuSheet = {.width = 340,
                   .avatarSize = 40,
                   .islandGlyphSize = 22,
                   .headerPaddingX = 16,
                   .headerPaddingY = base.spacing.regular,
                   .headerGap = 12,
                   .dividerMarginY = 6,
                   .divider = 1,
                   .letterFactor = 0.42};
    return s;
}

inline constexpr HomeStyle kHome = homeStyle(kBase);

} // namespace kiveta::style

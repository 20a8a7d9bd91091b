#pragma once
// Sizes of the home screen's pages, derived from the base style.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

// The settings page around what the session runs, and the questions the home page asks.
struct SessionPageStyle
{
    int margin;
    int spacing;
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
    int questionWidth; // of the yes/no questions the actions ask
    int avatarSize;
    int islandGlyphSize;
    int headerPaddingX;
    int headerPaddingY;
    int headerGap; // between the avatar or glyph and the texts
    int dividerMarginY;
    int divider;
    double letterFactor;
};

// The desktop side rail: an item per section, its glyph above its label, the current one on a
// pill of the primary colour.
struct RailStyle
{
    int topGap;
    int itemHeight;
    int glyphSize;
    int labelGap; // between the glyph and the label
    int labelPixelSize;
    int pillWidth;
    int pillHeight;
    int pillTint; // per cent of the primary colour's opacity
    int hoverTint;
    int focusWidth;
    int focusInset;
};

// A section's bar: its title and its one menu.
struct AppBarStyle
{
    int height;
    int paddingLeft;
    int paddingRight;
    int titlePixelSize;
    int menuIconSize;
    int menuButtonSize;
    int focusWidth;
};

// The section menus: icons and rows of the list they open.
struct HomeMenuStyle
{
    int iconSize;
    int padding;
    int itemPaddingY;
    int itemPaddingX;
    int radius;
    int itemRadius;
    int selectedTint;
    // The beach of the desert island while it or a chat for yourself exists.
    unsigned soloDark;
    unsigned soloLight;
};

// The search field above the chat list.
struct SearchFieldStyle
{
    int paddingLeft;
    int paddingTop;
    int paddingRight;
    int paddingBottom;
    int height;
    int iconSize;
    int clearIconSize;
    int iconInset; // from the box's left edge
    int iconGap;   // between the icon and the text
    int focusWidth;
};

// The thin scroll bar of the chat list.
struct ScrollBarStyle
{
    int width;
    int margin;
    int minHandle;
    int handleTint;
    int hoverTint;
};

// The settings page's session card: state line, notes and the start steps.
struct SessionCardStyle
{
    int padding;
    int spacing;
    int radius;
    int dotSize;
    int titlePixelSize;
    // The state mark of a session that runs, and of one that runs from the cache.
    unsigned runningMark;
    unsigned cacheMark;
};

// A notice band above the chat list.
struct ChatListNoticeStyle
{
    int padding;
    int closePadding; // on the right, beside the close button
    int closeIconSize;
    int focusWidth;
};

// The chat list's centred panels: empty, failed start, lost state, and the start's progress.
struct ChatListPanelStyle
{
    int padding;
    int iconSize;
    int iconGap; // below the icon
    int titleGap; // below the title
    int actionGap; // above the button
    int progressSize;
    double progressStroke;
};

struct HomeStyle
{
    SessionPageStyle sessionPage;
    ChatListStyle chatList;
    MenuSheetStyle menuSheet;
    RailStyle rail;
    AppBarStyle appBar;
    HomeMenuStyle menu;
    SearchFieldStyle search;
    ScrollBarStyle scrollBar;
    SessionCardStyle sessionCard;
    ChatListNoticeStyle notice;
    ChatListPanelStyle panel;
};

constexpr HomeStyle homeStyle(const BaseStyle &base)
{
    HomeStyle s{};
    s.sessionPage = {.margin = base.spacing.page,
                     .spacing = base.spacing.regular,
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
                   .questionWidth = 400,
                   .avatarSize = 40,
                   .islandGlyphSize = 22,
                   .headerPaddingX = 16,
                   .headerPaddingY = base.spacing.regular,
                   .headerGap = 12,
                   .dividerMarginY = 6,
                   .divider = 1,
                   .letterFactor = 0.42};
    s.rail = {.topGap = 8,
              .itemHeight = 64,
              .glyphSize = base.iconSize,
              .labelGap = 4,
              .labelPixelSize = 11,
              .pillWidth = 52,
              .pillHeight = 30,
              .pillTint = 22,
              .hoverTint = 8,
              .focusWidth = base.focusWidth,
              .focusInset = 4};
    s.appBar = {.height = 56,
                .paddingLeft = 16,
                .paddingRight = 8,
                .titlePixelSize = 20,
                .menuIconSize = base.iconSize,
                .menuButtonSize = 40,
                .focusWidth = base.focusWidth};
    s.menu = {.iconSize = 20,
              .padding = 6,
              .itemPaddingY = 8,
              .itemPaddingX = 12,
              .radius = 10,
              .itemRadius = 6,
              .selectedTint = 14,
              .soloDark = 0x66BB6A,
              .soloLight = 0x43A047};
    s.search = {.paddingLeft = 12,
                .paddingTop = 12,
                .paddingRight = 12,
                .paddingBottom = 8,
                .height = 40,
                .iconSize = 20,
                .clearIconSize = 18,
                .iconInset = 12,
                .iconGap = 8,
                .focusWidth = base.focusWidth};
    s.scrollBar = {.width = 10, .margin = 2, .minHandle = 32, .handleTint = 28, .hoverTint = 45};
    s.sessionCard = {.padding = 20,
                     .spacing = 12,
                     .radius = 12,
                     .dotSize = 10,
                     .titlePixelSize = 16,
                     .runningMark = 0x43A047,
                     .cacheMark = 0xF9A825};
    s.notice = {.padding = base.spacing.regular,
                .closePadding = base.spacing.small,
                .closeIconSize = 18,
                .focusWidth = base.focusWidth};
    s.panel = {.padding = base.spacing.page,
               .iconSize = 48,
               .iconGap = 16,
               .titleGap = 8,
               .actionGap = 16,
               .progressSize = 32,
               .progressStroke = 3};
    return s;
}

inline constexpr HomeStyle kHome = homeStyle(kBase);

} // namespace kiveta::style

#pragma once
// Sizes of the shared widgets, derived from the base style.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

// The desktop page frame: from minWidth on, pages sit in a card.
struct PageFrameStyle
{
    int minWidth;
    int maxWidth;
    int margin;
    int radius;
    int outlineWidth;
};

// The chat feed's frame: from wideWidth on, the feed may be a column.
struct FeedFrameStyle
{
    int wideWidth;
    int columnWidth;
    int outlineWidth;
};

// What buttons and fields share: the control's height, corners, inner padding, outlines and its
// look when disabled, pressed or hovered.
struct ControlStyle
{
    int height;
    int radius;
    int padding;
    int outlineWidth;
    int focusWidth;
    ControlStates states;
};

// The progress ring of a busy button.
struct SpinnerStyle
{
    int size;
    int stroke;
    int stepMs;
    int arcDegrees;
    int turnMs;
};

struct ButtonStyle : ControlStyle
{
    int minWidth;
    SpinnerStyle spinner;
    double tonalShare; // of the primary colour in a tonal button's fill
};

struct FieldStyle : ControlStyle
{
    int labelGap;      // between the label and the box
    int trailingInset; // between the trailing button and the box's edge
    int innerSpacing;  // between the prefix, the text and the trailing button
    int notePointSize; // the helper text or message under the box
};

struct IconButtonStyle
{
    int size;
    float disabledOpacity;
};

struct LinkStyle
{
    int pointSize;
};

// Modal pages.
struct DialogStyle
{
    int maxWidth;
    double maxHeightFactor; // of the screen's height
    int padding;
};

struct SnackStyle
{
    int durationMs;
    int radius;
    int padding;
    int margin;
    int maxWidth;
};

struct BubbleStyle
{
    int edge; // to the window's sides
    int gap;  // to the anchor
    int maxWidth;
    int padding;
    int radius;
    int depth;          // of the shadow
    double belowFactor; // anchors above this share of the window's height get the bubble below
};

struct MenuRowStyle
{
    int iconSize;
    int gap; // between the icon and the label
    int padding;
    int lines;
};

// Round person avatars: the letter's size as a share of the diameter, the editable avatar's
// busy veil and camera badge, and the budget of pre-scaled photos kept in memory.
struct AvatarStyle
{
    double editorRadius;
    double letterFactor;
    double busyVeilOpacity;
    int busyRing;
    int busyStroke;
    int badgeRadius;
    int badgeIcon;
    int badgeRing;
    int badgeOffset; // past the box's right and bottom edges
    long long imageBudgetBytes;
};

// Photos in messages, and the image viewer's frame and thumbnail strip.
struct MediaStyle
{
    int previewRadius;
    double previewMaxHeightFactor; // of the width
    int viewerInset;
    int stripPadding;
    int thumbnail;
    int thumbnailGap;
    int thumbnailRadius;
    int currentRing; // around the thumbnail of the picture shown
    double stripOpacity;
    double otherThumbnailOpacity;
};

// The emoji choice: a grid of cells, the current one tinted, under "Без смайлика".
struct EmojiPickerStyle
{
    int columns;
    int cell;
    int cellRadius;
    int pixelSize;
    int spacing;
    int markSize; // the not-interested mark of "Без смайлика"
    int markGap;  // between the mark and its text
};

// A page that says what is not built yet: its heading and text in a centred column.
struct PlaceholderStyle
{
    int margin;
    int spacing;
    int headingPixelSize;
    int maxWidth;
    int focusWidth;
};

// The card of a person found by the person search.
struct PersonRowStyle
{
    int avatarRadius;
    int padding;
    int gap; // between the avatar, the names and the button
    int radius;
    int lineGap; // between the title and the subtitle
};

// The identity fingerprint's digits, two lines of three groups.
struct FingerprintStyle
{
    int groupsPerLine;
    double lineHeight;
    int pixelSize;
};

// A settings title with its information icon.
struct ExplainedLabelStyle
{
    int icon;
    int button; // the icon's box, which takes the click
};

// A titled text block of the about screen.
struct AboutSectionStyle
{
    int titlePointSize;
    int titleGap;
    int bottomGap;
};

// A status line of the archive settings screen.
struct InfoRowStyle
{
    int iconSize;
    int gap;
    int paddingX;
    int paddingY;
};

// The scrolling body of a sheet.
struct SheetFrameStyle
{
    int paddingY;
};

// The keeping-centred rule of a strip of equal items.
struct CentredStripStyle
{
    int moveMs;
};

struct WidgetsStyle
{
    PlaceholderStyle placeholder;
    PageFrameStyle pageFrame;
    FeedFrameStyle feedFrame;
    ButtonStyle button;
    FieldStyle field;
    IconButtonStyle iconButton;
    LinkStyle link;
    DialogStyle dialog;
    SnackStyle snack;
    BubbleStyle bubble;
    MenuRowStyle menuRow;
    GlyphGrid glyph;
    AvatarStyle avatar;
    MediaStyle media;
    EmojiPickerStyle emojiPicker;
    PersonRowStyle personRow;
    FingerprintStyle fingerprint;
    ExplainedLabelStyle explainedLabel;
    AboutSectionStyle aboutSection;
    InfoRowStyle infoRow;
    SheetFrameStyle sheetFrame;
    CentredStripStyle centredStrip;
};

constexpr WidgetsStyle widgetsStyle(const BaseStyle &base)
{
    const ControlStyle control{.height = 44,
                               .radius = 0,
                               .padding = 0,
                               .outlineWidth = base.outlineWidth,
                               .focusWidth = base.focusWidth,
                               .states = base.states};
    WidgetsStyle s{};
    s.placeholder = {.margin = base.spacing.page,
                     .spacing = base.spacing.regular,
                     .headingPixelSize = 22,
                     .maxWidth = 420,
                     .focusWidth = base.focusWidth};
    s.pageFrame = {.minWidth = 752,
                   .maxWidth = 720,
                   .margin = 16,
                   .radius = 16,
                   .outlineWidth = base.outlineWidth};
    s.feedFrame = {.wideWidth = 960, .columnWidth = 800, .outlineWidth = base.outlineWidth};
    s.button = {derive(control,
                       [](ControlStyle &c) {
                           c.radius = 22;
                           c.padding = 20;
                       }),
                64,
                {.size = 20, .stroke = 2, .stepMs = 16, .arcDegrees = 270, .turnMs = 1000},
                0.16};
    s.field = {derive(control,
                      [](ControlStyle &c) {
                          c.radius = 8;
                          c.padding = 12;
                      }),
               4, base.spacing.small, base.spacing.small, base.text.small};
    s.iconButton = {.size = 36, .disabledOpacity = base.states.disabledOpacity};
    s.link = {.pointSize = base.text.small};
    s.dialog = {.maxWidth = 420, .maxHeightFactor = 0.8, .padding = 8};
    s.snack = {.durationMs = 4000, .radius = 8, .padding = 14, .margin = 16, .maxWidth = 560};
    s.bubble = {.edge = 24,
                .gap = 8,
                .maxWidth = 420,
                .padding = 16,
                .radius = 12,
                .depth = 6,
                .belowFactor = 0.6};
    s.menuRow = {.iconSize = base.iconSize, .gap = 12, .padding = 12, .lines = 2};
    s.glyph = base.glyph;
    s.avatar = {.editorRadius = 40,
                .letterFactor = 0.42,
                .busyVeilOpacity = 0.45,
                .busyRing = 24,
                .busyStroke = 2,
                .badgeRadius = 13,
                .badgeIcon = 15,
                .badgeRing = 2,
                .badgeOffset = 2,
                .imageBudgetBytes = 24LL * 1024 * 1024};
    s.media = {.previewRadius = 8,
               .previewMaxHeightFactor = 4.0 / 3.0,
               .viewerInset = 16,
               .stripPadding = 8,
               .thumbnail = 54,
               .thumbnailGap = 6,
               .thumbnailRadius = 6,
               .currentRing = 2,
               .stripOpacity = 0.72,
               .otherThumbnailOpacity = 0.6};
    s.emojiPicker = {.columns = 8, .cell = 40, .cellRadius = 8, .pixelSize = 22, .spacing = 4,
                     .markSize = 20, .markGap = 8};
    s.personRow = {.avatarRadius = 22, .padding = 12, .gap = 12, .radius = 12, .lineGap = 2};
    s.fingerprint = {.groupsPerLine = 3, .lineHeight = 1.5, .pixelSize = 20};
    s.explainedLabel = {.icon = 20, .button = 28};
    s.aboutSection = {.titlePointSize = base.text.body + 2, .titleGap = 4, .bottomGap = 20};
    s.infoRow = {.iconSize = base.iconSize, .gap = 16, .paddingX = 16, .paddingY = 12};
    s.sheetFrame = {.paddingY = 8};
    s.centredStrip = {.moveMs = 200};
    return s;
}

inline constexpr WidgetsStyle kWidgets = widgetsStyle(kBase);

} // namespace kiveta::style

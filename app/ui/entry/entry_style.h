#pragma once
// Sizes of the entry screens (sign-in and registration, the session-end notice, the key-store
// gate and the placeholder page), derived from the base and the shared widgets' styles.

#include "app/ui/style/base_style.h"
#include "app/ui/widgets/widgets_style.h"

namespace kiveta::style {

// The product's mark: a rounded tile with the chats glyph in its middle.
struct LogoStyle
{
    int size;
    int radius;
    double glyphFactor; // the glyph's size as a share of the tile's
};

// The failure text's box.
struct ErrorBoxStyle
{
    int radius;
    int padding;
};

struct SignInStyle
{
    int cardWidth;   // the form's column at its widest
    int pageMargin;  // beside the column
    int columnInset; // above and below the column
    int fieldSpacing;
    int scrollInset; // keeps the scroll bar clear of the page card's rounded corners
    LogoStyle logo;
    int titlePointSize;
    int versionPointSize;
    double versionLineFactor; // the version line's height as a multiple of its pixel size
    double subtitleLineHeight;
    int visibilityIconSize;
    ErrorBoxStyle errorBox;
};

// The card that says why the session ended.
struct NoticeStyle
{
    int radius;
    int padding;
    int iconSize;
    int closeIconSize;
    int gap;       // between the icon, the texts and the close button
    int closeEdge; // between the close button and the card's edge
    int lineGap;   // between the title and the explanation
    double lineHeight;
};

// A page of a heading and a text: the key-store gate, the placeholder.
struct MessagePageStyle
{
    int margin;
    int spacing;
    int headingPointSize;
};

struct EntryStyle
{
    SignInStyle signIn;
    NoticeStyle sessionEnd;
    MessagePageStyle messagePage;
};

constexpr EntryStyle entryStyle(const BaseStyle &base, const WidgetsStyle &widgets)
{
    EntryStyle s{};
    s.messagePage = {.margin = base.spacing.page,
                     .spacing = base.spacing.regular,
                     .headingPointSize = base.text.heading};
    s.signIn = {.cardWidth = 420,
                .pageMargin = base.spacing.page,
                .columnInset = base.spacing.regular,
                .fieldSpacing = base.spacing.regular,
                .scrollInset = widgets.pageFrame.radius,
                .logo = {.size = 72, .radius = 18, .glyphFactor = 0.5},
                .titlePointSize = base.text.title,
                .versionPointSize = base.text.small,
                .versionLineFactor = 1.6,
                .subtitleLineHeight = 1.4,
                .visibilityIconSize = base.iconSize,
                .errorBox = {.radius = 10, .padding = 12}};
    s.sessionEnd = {.radius = 12,
                    .padding = 12,
                    .iconSize = 20,
                    .closeIconSize = 18,
                    .gap = base.spacing.regular,
                    .closeEdge = base.spacing.small,
                    .lineGap = base.spacing.small,
                    .lineHeight = s.signIn.subtitleLineHeight};
    return s;
}

inline constexpr EntryStyle kEntry = entryStyle(kBase, kWidgets);

} // namespace kiveta::style

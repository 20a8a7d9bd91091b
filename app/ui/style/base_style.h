#pragma once
// The base every UI folder's style is derived from: text sizes, spacings, strokes and control
// states, in logical pixels (point sizes where named so). A folder's style copies what it shares
// with the base and changes the rest, so one change here reaches every screen that shares it.

namespace kiveta::style {

// Point sizes.
struct TextSizes
{
    int body = 11;
    int small = 9;
    int heading = 18;
    int title = 22;
};

struct Spacing
{
    int page = 24; // around a page's content
    int regular = 12;
    int small = 4;
};

// States of controls, as opacity of their ink and percentages of QColor::darker and lighter.
struct ControlStates
{
    float disabledOpacity = 0.45f;
    int pressedDarker = 115;
    int hoverLighter = 108;
};

// Glyphs and line icons are drawn on a square grid scaled to their box.
struct GlyphGrid
{
    double size = 24.0;
    double stroke = 1.9;
};

struct BaseStyle
{
    TextSizes text;
    Spacing spacing;
    ControlStates states;
    GlyphGrid glyph;
    int iconSize = 24;
    int outlineWidth = 1;
    int focusWidth = 2; // the outline of a focused control
};

inline constexpr BaseStyle kBase{};

// A copy of `from` with some fields changed: derive(kBase.spacing, [](Spacing &s) { s.page = 16;
// }).
template<typename Style, typename Change>
constexpr Style derive(Style from, Change change)
{
    change(from);
    return from;
}

} // namespace kiveta::style

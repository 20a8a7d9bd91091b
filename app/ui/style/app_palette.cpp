/*
 * Builds the colour set for a theme family and brightness, and translates between such a set and a
 * Qt palette. variant() picks a builder, toQPalette() spreads the colours over widget roles, and
 * of() recovers the set by comparing a palette with each variant. The way back relies on the
 * window and primary colours being stored unchanged as Window and Highlight, and on that pair
 * being different in every variant. Painting code can thus reach colours that have no palette
 * role, such as errorContainer, from a widget's palette alone.
 */
#include "app/ui/style/app_palette.h"

namespace kiveta {

namespace {

AppPalette nordLight()
{
    AppPalette p;
    p.window = QColor(0xECEFF4);
    p.surface = QColor(0xFFFFFF);
    p.container = QColor(0xE5E9F0);
    p.primary = QColor(0x5E81AC);
    p.onPrimary = QColor(0xFFFFFF);
    p.text = QColor(0x2E3440);
    p.secondaryText = QColor(0x4C566A);
    p.outline = QColor(0xD8DEE9);
    p.error = QColor(0xBF616A);
    p.errorContainer = QColor(0xF6E3E5);
    p.onErrorContainer = QColor(0x7A2E36);
    p.raised = QColor(0xE5E9F0);
    p.inverseSurface = QColor(0x3B4252);
    p.onInverseSurface = QColor(0xECEFF4);
    // The single-number QColor constructor ignores alpha and gives an opaque colour, so
    // translucent colours need the four-part form. Here 0x40 is 64 of 255, about 25%, and 0x73
    // about 45%.
    p.shadow = QColor(0x2E, 0x34, 0x40, 0x40);
    p.barrier = QColor(0x2E, 0x34, 0x40, 0x73);
    return p;
}

AppPalette nordDark()
{
    AppPalette p;
    // The flag defaults to false, so a dark builder has to set it.
    p.dark = true;
    p.window = QColor(0x2E3440);
    p.surface = QColor(0x3B4252);
    p.container = QColor(0x353B49);
    p.primary = QColor(0x88C0D0);
    p.onPrimary = QColor(0x2E3440);
    p.text = QColor(0xECEFF4);
    p.secondaryText = QColor(0xD8DEE9);
    p.outline = QColor(0x4C566A);
    p.error = QColor(0xBF616A);
    p.errorContainer = QColor(0x4F3A43);
    p.onErrorContainer = QColor(0xF2D4D7);
    // In both dark variants raised is lighter than container; in both light ones the two are
    // equal.
    p.raised = QColor(0x434C5E);
    p.inverseSurface = QColor(0xE5E9F0);
    p.onInverseSurface = QColor(0x2E3440);
    p.shadow = QColor(0, 0, 0, 0x66);
    p.barrier = QColor(0, 0, 0, 0x8C);
    return p;
}

AppPalette standardLight()
{
    AppPalette p;
    p.window = QColor(0xF6F7F9);
    p.surface = QColor(0xFFFFFF);
    p.container = QColor(0xECEEF2);
    p.primary = QColor(0x2F6FDB);
    p.onPrimary = QColor(0xFFFFFF);
    p.text = QColor(0x1B1D21);
    p.secondaryText = QColor(0x5C6370);
    p.outline = QColor(0xD5D9E0);
    p.error = QColor(0xC62828);
    p.errorContainer = QColor(0xFDE7E7);
    p.onErrorContainer = QColor(0x8C1D18);
    p.raised = QColor(0xECEEF2);
    p.inverseSurface = QColor(0x2E3136);
    p.onInverseSurface = QColor(0xF2F3F5);
    p.shadow = QColor(0, 0, 0, 0x38);
    p.barrier = QColor(0, 0, 0, 0x66);
    return p;
}

AppPalette standardDark()
{
    AppPalette p;
    p.dark = true;
    p.window = QColor(0x17191C);
    p.surface = QColor(0x212428);
    p.container = QColor(0x1C1E22);
    p.primary = QColor(0x8AB4F8);
    p.onPrimary = QColor(0x10243F);
    p.text = QColor(0xE6E8EB);
    p.secondaryText = QColor(0xA0A6B0);
    p.outline = QColor(0x353940);
    p.error = QColor(0xF28B82);
    p.errorContainer = QColor(0x5C2B29);
    p.onErrorContainer = QColor(0xF9DEDC);
    p.raised = QColor(0x2A2E33);
    p.inverseSurface = QColor(0xE6E8EB);
    p.onInverseSurface = QColor(0x1B1D21);
    p.shadow = QColor(0, 0, 0, 0x73);
    p.barrier = QColor(0, 0, 0, 0x99);
    return p;
}

} // namespace

// Any family other than nord gets the standard colours.
AppPalette AppPalette::variant(ThemeFamily family, bool dark)
{
    if (family == ThemeFamily::nord)
        return dark ? nordDark() : nordLight();
    return dark ? standardDark() : standardLight();
}

AppPalette AppPalette::of(const QPalette &palette)
{
    // The Active group is named explicitly, so the answer does not change when a widget is
    // disabled or its window loses focus.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    for (ThemeFamily family : {ThemeFamily::standard, ThemeFamily::nord}) {
        for (bool dark : {false, true}) {
            AppPalette candidate = variant(family, dark);
            if (candidate.window == window &&
                candidate.primary == palette.color(QPalette::Active, QPalette::Highlight))
                return candidate;
        }
    }
    // Reached when no pair matches exactly, even if one channel is off by one. Lightness is the
    // mean of the largest and smallest channel: 0x2E3440 gives (46 + 64) / 2 / 255, about 0.22, so
    // a palette with that window but a foreign highlight becomes standard dark, not nord.
    return variant(ThemeFamily::standard, window.lightnessF() < 0.5);
}

QPalette AppPalette::toQPalette() const
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, container);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Mid, outline);
    // darker(120) divides the brightness by 1.2, while lighter(110) multiplies it by 1.1 and so
    // leaves the white surface of the light variants white.
    palette.setColor(QPalette::Dark, outline.darker(120));
    palette.setColor(QPalette::Light, surface.lighter(110));
    // setColor without a group writes all groups at once, so the Disabled overrides must follow
    // the general calls or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, secondaryText);
    return palette;
}

} // namespace kiveta

#include "app/ui/chat/bubble/bubble_theme.h"

#include "app/ui/chat/bubble/bubble_rules.h"
#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/widgets/emoji_text.h"

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

QColor blend(const QColor &over, const QColor &under, double share)
{
    return QColor::fromRgbF(float(over.redF() * share + under.redF() * (1 - share)),
                            float(over.greenF() * share + under.greenF() * (1 - share)),
                            float(over.blueF() * share + under.blueF() * (1 - share)));
}

QFont sized(QFont font, double pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(std::max(1, qRound(pixels * st.textScale)));
    font.setWeight(weight);
    return font;
}

} // namespace

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

BubbleTheme BubbleTheme::from(const AppPalette &palette, const QFont &base)
{
    BubbleTheme t;
    t.dark = palette.dark;
    t.window = palette.window;
    t.mainText = palette.text;
    t.secondaryText = palette.secondaryText;
    // Own bubbles in a soft tint of the accent: a solid accent fill would outshout the text.
    t.accent = {blend(palette.primary, palette.surface,
                      palette.dark ? st.accentTintDark : st.accentTintLight),
                palette.text};
    t.neutral = {palette.dark ? palette.raised : palette.surface, palette.text};
    // Muted boxes sit a step below the bubbles they lie in: darker than white ones in light
    // themes, darker than the raised ones in dark themes.
    t.muted = {blend(palette.secondaryText, palette.window,
                     palette.dark ? st.mutedTintDark : st.mutedTintLight),
               palette.secondaryText};
    t.error = {palette.errorContainer, palette.onErrorContainer};
    t.strongError = {palette.error, palette.dark ? palette.window : palette.surface};
    t.mention = {palette.dark ? QColor(74, 63, 34) : QColor(255, 242, 204), palette.text};
    t.accentColour = palette.primary;
    t.surface = palette.window;
    t.link = linkColour(palette.dark);
    t.readMark = readMarkColour(palette.dark);

    t.text = sized(base, st.textPixels);
    t.name = sized(base, st.namePixels, QFont::Bold);
    t.meta = sized(base, st.metaPixels);
    t.chip = sized(base, st.chipPixels);
    t.caption = sized(base, st.captionPixels);
    t.emoji = sized(QFont(kEmojiFontFamily), st.emojiChipPixels);
    return t;
}

} // namespace kiveta

/*
 * Paints a square button wholly from its look: the fill first, then the focus ring, then either
 * the placeholder glyph or the emoji. The chosen emoji is kept as the button's text, which
 * setEmoji writes and paintEvent reads, so an empty text is what selects the placeholder.
 */
#include "app/ui/widgets/emoji_choice_button.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/emoji_text.h"

#include <QPainter>

namespace kiveta {

namespace {

// How much a pressed or hovered container fill shifts, by theme.
constexpr int kPressedDark = 80;
constexpr int kPressedLight = 110;
constexpr int kHoverDark = 120;
constexpr int kHoverLight = 104;

} // namespace

EmojiChoiceButton::EmojiChoiceButton(EmojiChoiceLook look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    // Sizes are read from m_look because the parameter has already been moved from.
    setFixedSize(m_look.side, m_look.side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Смайлик"));
    // Gives screen readers the "Не выбран" description from the start.
    setEmoji(std::nullopt);
}

void EmojiChoiceButton::setEmoji(const std::optional<QString> &emoji)
{
    setText(emoji.value_or(QString()));
    setAccessibleDescription(emoji ? *emoji : QStringLiteral("Не выбран"));
    update();
}

void EmojiChoiceButton::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = m_look.radius;
    painter.setPen(Qt::NoPen);
    if (m_look.accentTint) {
        QColor tint = colours.primary;
        tint.setAlphaF((isDown()       ? m_look.pressedTint
                        : underMouse() ? m_look.hoverTint
                                       : m_look.tint) /
                       100.0);
        // The tint is translucent (a per cent of 12 becomes alpha 0.12), so the surface colour is
        // laid under it.
        painter.setBrush(colours.surface);
        painter.drawRoundedRect(box, radius, radius);
        painter.setBrush(tint);
    } else {
        QColor back = colours.container;
        // A darker() factor below 100 lightens, so in the dark theme both states brighten: a value
        // of 40 becomes 50 pressed and 48 hovered. In the light theme pressing darkens and
        // hovering lightens.
        if (isDown())
            back = back.darker(colours.dark ? kPressedDark : kPressedLight);
        else if (underMouse())
            back = back.lighter(colours.dark ? kHoverDark : kHoverLight);
        painter.setBrush(back);
    }
    painter.drawRoundedRect(box, radius, radius);
    if (hasFocus()) {
        // A pen is centred on its path; moving the path in by half its width keeps the ring inside
        // the widget. Width 2 moves it by 1 and takes 1 off the radius, so the curves stay
        // parallel.
        const qreal half = m_look.focusWidth / 2.0;
        painter.setPen(QPen(colours.primary, m_look.focusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half,
                                radius - half);
    }
    if (text().isEmpty()) {
        if (m_look.placeholder) {
            // The glyph is centred: side 48 with an icon of 24 starts at 12.
            const qreal icon = m_look.iconSize;
            m_look.placeholder(painter,
                               QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon),
                               m_look.accentPlaceholder ? colours.primary : colours.secondaryText);
        }
        return;
    }
    QFont font(kEmojiFontFamily);
    font.setPixelSize(m_look.emojiPixels);
    painter.setFont(font);
    painter.setPen(colours.text);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kiveta

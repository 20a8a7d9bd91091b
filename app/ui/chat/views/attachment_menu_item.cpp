/*
 * Draws a menu button with an icon above a centred label, in a large or a small form, and runs the
 * action in its content when clicked. The icon size, gap and insets of the chosen form feed both
 * the size hint and the painting, so the two must stay in step.
 */
#include "app/ui/chat/views/attachment_menu_item.h"

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/views_style.h"
#include "app/ui/widgets/app_glyph_painter.h"
#include "app/ui/widgets/click_on_enter.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatViews.menuItem;

} // namespace

AttachmentMenuItem::AttachmentMenuItem(AttachmentMenuItemContent content, QWidget *parent)
    : QAbstractButton(parent)
    , m_content(std::move(content))
{
    // The base class keeps the label from here on; measuring and painting both take it from
    // text().
    setText(m_content.label);
    // The name style at the weight of a label: the sender's bold is the bubble's own.
    QFont label = BubbleTheme::from(AppPalette::of(palette()), font()).name;
    label.setWeight(QFont::Medium);
    setFont(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_content.tap)
            m_content.tap();
    });
}

int AttachmentMenuItem::iconSize() const
{
    return m_content.large ? st.largeIcon : st.smallIcon;
}

int AttachmentMenuItem::gap() const
{
    return m_content.large ? st.largeGap : st.smallGap;
}

QMargins AttachmentMenuItem::insets() const
{
    return m_content.large
               ? QMargins(st.largeInsetX, st.largeInsetY, st.largeInsetX, st.largeInsetY)
               : QMargins(st.smallInsetX, st.smallInsetY, st.smallInsetX, st.smallInsetY);
}

QSize AttachmentMenuItem::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const QMargins m = insets();
    // Rounded up so that a label at its preferred width is not elided: 30.2 becomes 31. With an
    // icon of 24 the label is the wider one and sets the width before the insets are added.
    const int label = int(std::ceil(metrics.horizontalAdvance(text())));
    return QSize(std::max(iconSize(), label) + m.left() + m.right(),
                 m.top() + iconSize() + gap() + metrics.height() + m.bottom());
}

void AttachmentMenuItem::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnEnter does not take go to the base class, which handles Space.
    if (!clickOnEnter(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

void AttachmentMenuItem::paintEvent(QPaintEvent *)
{
    const BubbleTheme colours = BubbleTheme::from(AppPalette::of(palette()), font());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus gets the same ink as hover, and a press gets its own. The ink is the text
    // colour made translucent, so it follows the palette.
    if (isDown() || underMouse() || hasFocus()) {
        QColor ink = colours.mainText;
        ink.setAlphaF(float(isDown() ? st.pressedInk : st.hoverInk));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(rect()), st.inkRadius, st.inkRadius);
    }
    const QRect inner = rect().marginsRemoved(insets());
    // Centres the icon between the insets: an inner width of 31 and an icon of 24 leave 3.5 on
    // each side.
    const QRectF icon(inner.left() + (inner.width() - iconSize()) / 2.0, inner.top(), iconSize(),
                      iconSize());
    // A glyph takes precedence over a custom painter. With neither, the icon's space stays empty
    // and the label keeps its position.
    if (m_content.glyph)
        AppGlyphPainter{*m_content.glyph, false, colours.mainText}.paint(painter, icon);
    else if (m_content.icon)
        m_content.icon(painter, icon, colours.mainText);
    painter.setPen(colours.mainText);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    // The text is centred over the full width but cut to the inner width; as the left and right
    // insets are equal, it lines up with the icon.
    painter.drawText(QRectF(rect().left(), icon.bottom() + gap(), width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(text(), Qt::ElideRight, inner.width()));
}

} // namespace kiveta

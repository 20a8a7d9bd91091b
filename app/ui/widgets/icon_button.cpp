/*
 * Paints a round button by hand: a disc appears behind the glyph while the pointer is over the
 * button, it has focus or it is pressed. The constructor goes through setIcon, so glyph, tooltip
 * and accessible name change together.
 */
#include "app/ui/widgets/icon_button.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

IconButton::IconButton(LineIcon icon, int iconSize, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    // Clicking gives no focus, so the disc drawn for hasFocus does not linger after a mouse press.
    setFocusPolicy(Qt::TabFocus);
    setIcon(icon, tooltip);
}

void IconButton::setIcon(LineIcon icon, const QString &tooltip)
{
    m_icon = icon;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    update();
}

QSize IconButton::sizeHint() const
{
    return QSize(st.iconButton.size, st.iconButton.size);
}

void IconButton::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.container);
        painter.drawEllipse(QRectF(rect()));
    }
    QColor ink = colours.secondaryText;
    if (!isEnabled())
        ink.setAlphaF(st.iconButton.disabledOpacity);
    // A 24 wide icon in a 40 wide button is shifted by 8.
    const QRectF box(QPointF(0, 0), QSizeF(m_iconSize, m_iconSize));
    paintLineIcon(painter, m_icon, box.translated(QRectF(rect()).center() - box.center()), ink);
}

} // namespace kiveta

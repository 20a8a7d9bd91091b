#include "app/ui/widgets/responsive_page_frame.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/style/style.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

ResponsivePageFrame::ResponsivePageFrame(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    page->setParent(this);
    page->setAutoFillBackground(false);
    setFocusProxy(page);
}

bool ResponsivePageFrame::framed() const
{
    return width() >= style::kFrameMinWidth;
}

QRect ResponsivePageFrame::pageRect() const
{
    if (!framed())
        return rect();
    const int cardWidth = std::min(style::kFrameMaxWidth, width() - 2 * style::kFrameMargin);
    return QRect((width() - cardWidth) / 2, style::kFrameMargin, cardWidth,
                 height() - 2 * style::kFrameMargin);
}

void ResponsivePageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(pageRect());
}

void ResponsivePageFrame::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    if (!framed()) {
        painter.fillRect(rect(), colours.surface);
        return;
    }
    painter.fillRect(rect(), colours.raised);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style::kOutlineWidth / 2.0;
    QPainterPath card;
    card.addRoundedRect(QRectF(pageRect()).adjusted(half, half, -half, -half), style::kFrameRadius,
                        style::kFrameRadius);
    painter.fillPath(card, colours.surface);
    painter.setPen(QPen(colours.outline, style::kOutlineWidth));
    painter.drawPath(card);
}

} // namespace kiveta

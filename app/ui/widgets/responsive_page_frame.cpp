#include "app/ui/widgets/responsive_page_frame.h"

#include "app/ui/widgets/style.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

ResponsivePageFrame::ResponsivePageFrame(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    page->setParent(this);
    page->setAutoFillBackground(false);
    setAutoFillBackground(true);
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
    if (!framed())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(pageRect()).adjusted(0.5, 0.5, -0.5, -0.5), style::kFrameRadius,
                        style::kFrameRadius);
    painter.fillPath(card, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(card);
}

} // namespace kiveta

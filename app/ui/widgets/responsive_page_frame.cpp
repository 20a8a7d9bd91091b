/*
 * Places a page either over the whole widget or in a centred card, and paints the background to
 * match. Geometry and painting both go through framed() and pageRect(), so the card drawn and the
 * page's position cannot drift apart.
 */
#include "app/ui/widgets/responsive_page_frame.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

ResponsivePageFrame::ResponsivePageFrame(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    page->setParent(this);
    // The frame paints the surface beneath; a page filling its own background would cover the
    // card's rounded corners and outline.
    page->setAutoFillBackground(false);
    setFocusProxy(page);
}

bool ResponsivePageFrame::framed() const
{
    return width() >= st.pageFrame.minWidth;
}

QRect ResponsivePageFrame::pageRect() const
{
    if (!framed())
        return rect();
    // With a maximum of 720 and margins of 16, a width of 1280 gives a card of 720 at x = 280; at
    // 752 the card is still 720, at x = 16.
    const int cardWidth = std::min(st.pageFrame.maxWidth, width() - 2 * st.pageFrame.margin);
    return QRect((width() - cardWidth) / 2, st.pageFrame.margin, cardWidth,
                 height() - 2 * st.pageFrame.margin);
}

void ResponsivePageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The guarded pointer turns null if the page is deleted before its frame.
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
    const qreal half = st.pageFrame.outlineWidth / 2.0;
    QPainterPath card;
    card.addRoundedRect(QRectF(pageRect()).adjusted(half, half, -half, -half), st.pageFrame.radius,
                        st.pageFrame.radius);
    painter.fillPath(card, colours.surface);
    painter.setPen(QPen(colours.outline, st.pageFrame.outlineWidth));
    painter.drawPath(card);
}

} // namespace kiveta

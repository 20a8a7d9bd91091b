#include "app/ui/widgets/feed_layout_frame.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/style/style.h"

#include <QPainter>

namespace kiveta {

FeedLayoutFrame::FeedLayoutFrame(FeedLayout layout, QWidget *feed, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_feed(feed)
{
    feed->setParent(this);
    setFocusProxy(feed);
}

void FeedLayoutFrame::setLayout(FeedLayout layout)
{
    m_layout = layout;
    place();
    update();
}

bool FeedLayoutFrame::wide() const
{
    return width() >= style::kWideDesktopWidth;
}

QRect FeedLayoutFrame::feedRect() const
{
    if (m_layout == FeedLayout::full || !wide())
        return rect();
    const int left = m_layout == FeedLayout::center ? (width() - style::kFeedColumnWidth) / 2 : 0;
    return QRect(left, 0, style::kFeedColumnWidth, height());
}

void FeedLayoutFrame::place()
{
    if (m_feed)
        m_feed->setGeometry(feedRect());
}

void FeedLayoutFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FeedLayoutFrame::paintEvent(QPaintEvent *)
{
    if (feedRect() == rect())
        return;
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), colours.window);
    const QRect feed = feedRect();
    painter.fillRect(QRect(feed.right() + 1, 0, style::kOutlineWidth, height()), colours.outline);
    if (m_layout == FeedLayout::center)
        painter.fillRect(
            QRect(feed.left() - style::kOutlineWidth, 0, style::kOutlineWidth, height()),
            colours.outline);
}

} // namespace kiveta

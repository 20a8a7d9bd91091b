/*
 * Holds one feed widget and gives it either the whole area or a column of fixed width. feedRect
 * makes that choice from the layout and the current width; place applies it to the feed, and
 * paintEvent uses the same rectangle to draw the background and the edge lines. A change of layout
 * or of size therefore has to go through place.
 */
#include "app/ui/widgets/feed_layout_frame.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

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
    // Moving the feed does not redraw the lines that this widget paints itself.
    update();
}

bool FeedLayoutFrame::wide() const
{
    return width() >= st.feedFrame.wideWidth;
}

QRect FeedLayoutFrame::feedRect() const
{
    if (m_layout == FeedLayout::full || !wide())
        return rect();
    // In a width of 1600 a centred column of 800 starts at (1600 - 800) / 2 = 400.
    const int left = m_layout == FeedLayout::center ? (width() - st.feedFrame.columnWidth) / 2 : 0;
    return QRect(left, 0, st.feedFrame.columnWidth, height());
}

void FeedLayoutFrame::place()
{
    // The QPointer turns null when the feed is destroyed before the frame.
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
    painter.fillRect(QRect(feed.right() + 1, 0, st.feedFrame.outlineWidth, height()),
                     colours.outline);
    // A left column starts at the widget's edge, so there is no room or need for a line before it.
    if (m_layout == FeedLayout::center)
        painter.fillRect(
            QRect(feed.left() - st.feedFrame.outlineWidth, 0, st.feedFrame.outlineWidth, height()),
            colours.outline);
}

} // namespace kiveta

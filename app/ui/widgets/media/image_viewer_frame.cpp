/*
 * Keeps one pages widget laid over a surface-coloured background. Resizing, framing and the bottom
 * inset each end in place(), which works the pages' geometry out afresh from the present size and
 * the two stored settings, so these may be set in any order.
 */
#include "app/ui/widgets/media/image_viewer_frame.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

ImageViewerFrame::ImageViewerFrame(QWidget *pages, QWidget *parent)
    : QWidget(parent)
    , m_pages(pages)
{
    // The frame becomes the pages' parent and so deletes them with itself; pages must not be null.
    pages->setParent(this);
    place();
}

QRect ImageViewerFrame::pageRect(const QRect &frame, bool framed, int bottomInset)
{
    // Unframed pages ignore bottomInset, which stays stored for the next framing.
    if (!framed)
        return frame;
    const int inset = st.media.viewerInset;
    return frame.adjusted(inset, inset, -inset, -(inset + bottomInset));
}

void ImageViewerFrame::setFramed(bool framed)
{
    m_framed = framed;
    place();
}

void ImageViewerFrame::setBottomInset(int inset)
{
    m_bottomInset = inset;
    place();
}

void ImageViewerFrame::place()
{
    m_pages->setGeometry(pageRect(rect(), m_framed, m_bottomInset));
}

void ImageViewerFrame::resizeEvent(QResizeEvent *)
{
    place();
}

void ImageViewerFrame::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::of(palette()).surface);
}

} // namespace kiveta

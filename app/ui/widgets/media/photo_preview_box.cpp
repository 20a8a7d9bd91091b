/*
 * Fits a photo to a given width, limits its height and paints it with rounded corners. The box and
 * source functions hold the geometry; the widget uses them for its size and for m_scaled, a copy
 * cut and scaled on the first paint and reused after it. setPreviewWidth() fixes the widget's size
 * from the image held at that moment, so the image is set first.
 */
#include "app/ui/widgets/media/photo_preview_box.h"

#include "app/ui/widgets/widgets_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

QSizeF photoPreviewSize(const QSize &image, double width)
{
    // Also keeps the division below from meeting a zero width.
    if (image.isEmpty() || width <= 0)
        return {};
    const double natural = image.height() * width / image.width();
    return QSizeF(width, std::min(natural, width * st.media.previewMaxHeightFactor));
}

QRectF photoPreviewSource(const QSize &image, double width)
{
    const QSizeF box = photoPreviewSize(image, width);
    if (box.isEmpty())
        return {};
    // The larger scale makes the source cover the box. A 200 by 400 photo in a box of 300 by 400
    // has scales of 1.5 and 1, so 1.5 gives a source of 200 by 266.67, starting at the top.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const double w = box.width() / scale;
    const double h = box.height() / scale;
    return QRectF((image.width() - w) / 2, 0, w, h);
}

PhotoPreviewBox::PhotoPreviewBox(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Фото"));
}

void PhotoPreviewBox::setImage(const QImage &image)
{
    m_image = image;
    // Paint compares only sizes, so a new photo with the same box would otherwise be drawn from
    // the old copy.
    m_scaled = QImage();
    updateGeometry();
    update();
}

void PhotoPreviewBox::setPreviewWidth(int width)
{
    m_width = width;
    m_scaled = QImage();
    const QSizeF box = photoPreviewSize(m_image.size(), width);
    setFixedSize(int(std::ceil(box.width())), int(std::ceil(box.height())));
    update();
}

QSize PhotoPreviewBox::sizeHint() const
{
    const QSizeF box = photoPreviewSize(m_image.size(), m_width);
    return QSize(int(std::ceil(box.width())), int(std::ceil(box.height())));
}

void PhotoPreviewBox::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || m_width <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF box = photoPreviewSize(m_image.size(), m_width);
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio =
        std::max(std::hypot(toDevice.m11(), toDevice.m12()), painter.device()->devicePixelRatioF());
    const QSize pixels = (box * ratio).toSize();
    // Holds until the box or the device's scale changes, for example when the window moves to a
    // denser screen.
    if (m_scaled.size() != pixels) {
        // Bilinear scaling: the medium quality of a message's photo.
        m_scaled = m_image.copy(photoPreviewSource(m_image.size(), m_width).toAlignedRect())
                       .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), box), st.media.previewRadius,
                           st.media.previewRadius);
    painter.setClipPath(corners);
    painter.drawImage(QRectF(QPointF(0, 0), box), m_scaled);
}

} // namespace kiveta

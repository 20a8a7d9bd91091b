/*
 * Prepares a painter and a pixmap for drawing pictures in rounded boxes. The clip stays on the
 * painter after the call, and the scaled pixmap lives in storage the caller owns.
 */
#include "app/ui/chat/bubble/bubble_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kiveta {

void clipRoundedBox(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill)
{
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillRect(box, fill);
}

const QPixmap &coverPixmap(const QImage &image, const QSizeF &box, qreal pixelRatio,
                           QPixmap &cached)
{
    const QSize pixels = (box * pixelRatio).toSize();
    if (image.isNull() || pixels.isEmpty() || cached.size() == pixels)
        return cached;
    // The larger ratio makes the picture cover the box: 400x200 into 100x100 gives 0.5, so a
    // 200x200 piece is cut, starting at x 100.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF source(box.width() / scale, box.height() / scale);
    const QRect cut(int((image.width() - source.width()) / 2), 0, int(source.width()),
                    int(source.height()));
    cached = QPixmap::fromImage(
        image.copy(cut).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    cached.setDevicePixelRatio(pixelRatio);
    return cached;
}

} // namespace kiveta

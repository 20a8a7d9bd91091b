/*
 * Places the picture through imageRect, then lays a dim layer with the circle cut out and a thin
 * ring over it, so the picture has to be drawn first.
 */
#include "app/ui/widgets/painters/avatar_crop_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kiveta {

QRectF AvatarCropFrame::imageRect() const
{
    const int shorter = std::min(imageSize.width(), imageSize.height());
    if (shorter <= 0)
        return {};
    // A 400 by 800 image under a 200 wide circle at zoom 1.5 gives 200 / 400 * 1.5 = 0.75, so it
    // is drawn 300 by 600.
    const double f = cropRect.width() / shorter * scale;
    return QRectF(offset, QSizeF(imageSize.width() * f, imageSize.height() * f));
}

void AvatarCropPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.isNull())
        painter.drawImage(frame.imageRect(), image);
    QPainterPath circle;
    circle.addEllipse(frame.cropRect);
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), size));
    painter.fillPath(outside.subtracted(circle), QColor(0, 0, 0, qRound(255 * 0.6)));
    painter.strokePath(circle, QPen(QColor(255, 255, 255, qRound(255 * 0.8)), 1));
    painter.restore();
}

} // namespace kiveta

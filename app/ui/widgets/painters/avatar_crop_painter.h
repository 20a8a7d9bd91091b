#pragma once
// The avatar crop canvas: the image placed and zoomed under a round window, the rest dimmed,
// the window ringed.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

namespace kiveta {

struct AvatarCropFrame
{
    QSize imageSize{}; // in pixels
    QRectF cropRect{}; // the crop circle's bounding square, in view coordinates
    QPointF offset{};  // of the image's top left, in view coordinates
    double scale = 1;  // the zoom

    // The image's rectangle in view coordinates: at zoom 1 its shorter side spans the circle.
    QRectF imageRect() const;
};

struct AvatarCropPainter
{
    QImage image{};
    AvatarCropFrame frame{};

    void paint(QPainter &painter, const QSizeF &size) const;
    // The image is compared by identity.
    bool shouldRepaint(const AvatarCropPainter &previous) const
    {
        return image.cacheKey() != previous.image.cacheKey() ||
               frame.cropRect != previous.frame.cropRect || frame.offset != previous.frame.offset ||
               frame.scale != previous.frame.scale;
    }
};

} // namespace kiveta

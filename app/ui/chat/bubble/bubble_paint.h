#pragma once
// Painting steps the bubble's pictures share: a rounded box clipped and filled, and a picture
// scaled once to cover a box at the painter's pixel ratio.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace kiveta {

// Clips the painter to the rounded box (within the clip it has) and fills the box.
void clipRoundedBox(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill);

// The picture cut to the box's proportions (centred across, from the top down) and scaled to
// its pixels; kept in `cached` and made again only when the box's pixels change.
const QPixmap &coverPixmap(const QImage &image, const QSizeF &box, qreal pixelRatio,
                           QPixmap &cached);

} // namespace kiveta

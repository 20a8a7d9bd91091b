/*
 * Projects the track to flat coordinates and scales it evenly into the canvas. layout does all the
 * geometry and paint only joins and marks the points it returns, so an empty layout means nothing
 * is drawn.
 */
#include "app/ui/widgets/painters/track_thumbnail_painter.h"

#include "app/ui/widgets/painters/painter_colours.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kiveta {

QList<QPointF> TrackThumbnailPainter::layout(const QSizeF &size) const
{
    if (!points || points->size() < 2)
        return {};
    double latitudeSum = 0;
    for (const GeoPoint &p : *points)
        latitudeSum += p.latitude;
    // Longitudes shrink towards the poles; the mean latitude's cosine keeps the shape true.
    const double k = std::cos(latitudeSum / points->size() * std::numbers::pi / 180);
    // The x bounds are in scaled longitude and must use the same factor as the placing below, or
    // the track would leave its box.
    double minX = points->front().longitude * k;
    double maxX = minX;
    double minLat = points->front().latitude;
    double maxLat = minLat;
    for (const GeoPoint &p : *points) {
        minX = std::min(minX, p.longitude * k);
        maxX = std::max(maxX, p.longitude * k);
        minLat = std::min(minLat, p.latitude);
        maxLat = std::max(maxLat, p.latitude);
    }
    // A track with no extent in one direction would divide by zero; with the floor, the other
    // direction sets the scale.
    const double spanX = std::max(maxX - minX, 1e-9);
    const double spanLat = std::max(maxLat - minLat, 1e-9);
    // One scale for both axes keeps the proportions; the smaller one makes both spans fit. The
    // offsets then centre the shape along the looser axis.
    const double s =
        std::min((size.width() - 2 * kMargin) / spanX, (size.height() - 2 * kMargin) / spanLat);
    const double ox = (size.width() - spanX * s) / 2;
    const double oy = (size.height() - spanLat * s) / 2;
    QList<QPointF> placed;
    placed.reserve(points->size());
    // Latitude is subtracted from the maximum because y grows downwards while north has to be up.
    for (const GeoPoint &p : *points)
        placed.append(QPointF(ox + (p.longitude * k - minX) * s, oy + (maxLat - p.latitude) * s));
    return placed;
}

void TrackThumbnailPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const QList<QPointF> placed = layout(size);
    if (placed.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lineColour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(placed.constData(), int(placed.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kStartGreen);
    // The dots come after the line to lie on top of it. On a closed loop the red end covers the
    // green start.
    painter.drawEllipse(placed.front(), 4.5, 4.5);
    painter.setBrush(kAccentRed);
    painter.drawEllipse(placed.back(), 4.5, 4.5);
    painter.restore();
}

} // namespace kiveta

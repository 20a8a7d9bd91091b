#pragma once
// A track's shape, north up, fitted into the canvas with a margin: the line with a green dot at
// the start and a red one at the end.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <memory>

class QPainter;

namespace kiveta {

struct GeoPoint
{
    double latitude;
    double longitude;
};

using GeoPoints = std::shared_ptr<const QList<GeoPoint>>;

struct TrackThumbnailPainter
{
    static constexpr double kMargin = 14;

    GeoPoints points{}; // compared by identity: a changed track is a new list
    QColor lineColour{};

    // Where each point lands on a canvas of the size (empty with fewer than two points).
    QList<QPointF> layout(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const TrackThumbnailPainter &previous) const
    {
        return points != previous.points || lineColour != previous.lineColour;
    }
};

} // namespace kiveta

#pragma once
// A profile of values along a track (speed or elevation by distance or time), as points ordered
// by x.

#include <QList>
#include <QPointF>

#include <memory>
#include <optional>

namespace kiveta {

using ChartPoints = std::shared_ptr<const QList<QPointF>>;

struct TrackProfile
{
    // The y at x, interpolated between the neighbouring points and held flat beyond the ends;
    // none without points.
    static std::optional<double> valueAt(const QList<QPointF> &points, double x);
};

} // namespace kiveta

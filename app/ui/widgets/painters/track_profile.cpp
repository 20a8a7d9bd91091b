/*
 * Answers the ends directly, then finds the segment around x by bisection, which needs the points
 * ordered by x.
 */
#include "app/ui/widgets/painters/track_profile.h"

namespace kiveta {

std::optional<double> TrackProfile::valueAt(const QList<QPointF> &points, double x)
{
    if (points.isEmpty())
        return std::nullopt;
    if (x <= points.front().x())
        return points.front().y();
    if (x >= points.back().x())
        return points.back().y();
    // Throughout the loop points[lo].x() <= x < points[hi].x(). Of several points at x, lo
    // therefore ends on the last one.
    qsizetype lo = 0;
    qsizetype hi = points.size() - 1;
    while (hi - lo > 1) {
        const qsizetype mid = (lo + hi) / 2;
        if (points[mid].x() <= x)
            lo = mid;
        else
            hi = mid;
    }
    const double dx = points[hi].x() - points[lo].x();
    if (dx <= 0)
        return points[hi].y();
    return points[lo].y() + (points[hi].y() - points[lo].y()) * (x - points[lo].x()) / dx;
}

} // namespace kiveta

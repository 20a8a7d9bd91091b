/*
 * Works out a trip's figures in one pass over its segments, carrying distance, paused time and
 * moving time along. Steps are measured only between neighbours of one segment, so the ground and
 * height covered during a pause add nothing. Total and moving seconds come last, since they need
 * the sums of all segments.
 */
#include "app/model/track.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace kiveta {

namespace {

constexpr double kEarthRadius = 6371008.8;
// Below this a stretch counts as standing: a receiver's drift while waiting at a crossing.
constexpr double kMovingSpeed = 0.5;
// Altitude changes smaller than this are noise of the receiver.
constexpr double kClimbStep = 2.0;

double seconds(Micros from, Micros to)
{
    return std::chrono::duration<double>(to - from).count();
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

// Haversine formula on a sphere; 0.001 degree of latitude gives about 111.195 metres.
double distanceBetween(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double dLat = radians(latitude2 - latitude1);
    const double dLon = radians(longitude2 - longitude1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(radians(latitude1)) * std::cos(radians(latitude2)) *
                         std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just past 1 for opposite points, where asin would give NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

TrackStatistics computeTrackStatistics(const Track &track)
{
    TrackStatistics stats;
    double paused = 0;
    double moving = 0;
    const TrackPoint *previousEnd = nullptr;
    for (const QList<TrackPoint> &segment : track.segments) {
        // Keeps first() and last() below valid; the next pause is then measured from the last
        // segment that had points.
        if (segment.isEmpty())
            continue;
        // A segment that starts before the previous one ended counts as no pause, so it cannot
        // lengthen the total.
        if (previousEnd)
            paused += std::max(0.0, seconds(previousEnd->time, segment.first().time));
        QList<LatLon> line;
        std::optional<double> reference;
        for (int i = 0; i < segment.size(); ++i) {
            const TrackPoint &point = segment[i];
            line.append({point.latitude, point.longitude});
            if (i > 0) {
                const TrackPoint &before = segment[i - 1];
                const double step = distanceBetween(before.latitude, before.longitude,
                                                    point.latitude, point.longitude);
                stats.distance += step;
                const double dt = seconds(before.time, point.time);
                // Points with equal or backward times still add distance, but give no speed and no
                // division by zero.
                if (dt > 0) {
                    const double speed = step / dt;
                    if (speed >= kMovingSpeed)
                        moving += dt;
                    stats.maxSpeed = std::max(stats.maxSpeed.value_or(0), speed);
                }
            }
            if (point.altitude) {
                stats.elevationProfile.append(QPointF(stats.distance, *point.altitude));
                if (!reference) {
                    reference = point.altitude;
                } else if (*point.altitude - *reference >= kClimbStep) {
                    // The reference moves only when a change is counted, so slow climbs still add
                    // up: 100, 101, 104 skips 101 and then adds 4.
                    stats.climb += *point.altitude - *reference;
                    reference = point.altitude;
                } else if (*reference - *point.altitude >= kClimbStep) {
                    stats.descent += *reference - *point.altitude;
                    reference = point.altitude;
                }
            }
        }
        stats.movingSegments.append(line);
        previousEnd = &segment.last();
    }
    stats.totalSeconds =
        std::max<qint64>(0, std::llround(seconds(track.startedAt, track.endedAt) - paused));
    // Point times may reach outside the start and end of the trip, hence the upper limit.
    stats.movingSeconds = std::min<qint64>(std::llround(moving), stats.totalSeconds);
    return stats;
}

} // namespace kiveta

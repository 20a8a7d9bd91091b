#pragma once
// A recorded trip as the chat reads it: its name, when it started and ended, and its points in
// segments, one per stretch recorded between pauses; and the statistics worked out from it.

#include "app/core/local_time.h"
#include "app/model/payload_kinds.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace kiveta {

struct TrackPoint
{
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude{}; // metres
    Micros time{};
};

struct Track
{
    QString name{}; // may be empty
    Micros startedAt{};
    Micros endedAt{};
    QList<QList<TrackPoint>> segments{};
};

struct TrackStatistics
{
    double distance = 0;              // metres
    qint64 totalSeconds = 0;          // end - start - paused time, never below 0
    qint64 movingSeconds = 0;         // the time spent above a walking crawl
    std::optional<double> maxSpeed{}; // metres a second; none without two timed points
    double climb = 0;                 // metres
    double descent = 0;               // metres
    QList<QList<LatLon>> movingSegments{};
    QList<QPointF> elevationProfile{}; // (metres so far, altitude)
};

// Distances on the sphere; altitudes count only past a small step, so the noise of a receiver
// standing still adds no climb.
TrackStatistics computeTrackStatistics(const Track &track);

// Metres between two points.
double distanceBetween(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace kiveta

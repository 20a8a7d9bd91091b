/*
 * Checks the trip statistics against small tracks whose results can be worked out by hand. The
 * points share one longitude and differ in latitude by round steps, so an expected distance is a
 * multiple of kStep. The first test runs a table of trips through the sums, the second looks at
 * the lists made for drawing.
 */
#include "app/model/track.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

const Micros kStart = fromMillis(1767225600000); // 2026-01-01 00:00 UTC

// The time is given in seconds after kStart, so a case reads as a timetable.
TrackPoint point(double latitude, int second, std::optional<double> altitude = std::nullopt)
{
    return {latitude, 37.6, altitude, kStart + std::chrono::seconds(second)};
}

// One thousandth of a degree of latitude.
constexpr double kStep = 111.195;

} // namespace

TEST(TrackTest, StatisticsOfARecordedTrip)
{
    struct Case
    {
        const char *what;
        Track track;
        double distance;
        qint64 total;
        qint64 moving;
        std::optional<double> maxSpeed;
        double climb;
        double descent;
    };
    // In the crossing case the middle step is about 1.1 metres in 60 seconds, under the moving
    // limit, so 60 + 40 = 100 seconds count; the last step, 0.00099 degree in 40 seconds, is the
    // fastest. In the altitude case 101 is within the step of 100, 104 adds a climb of 4, 102.5 is
    // only 1.5 lower and is skipped, and 99 lies 5 below 104, which gives the descent.
    const QList<Case> cases{
        {"a steady walk",
         {{},
          kStart,
          kStart + std::chrono::seconds(120),
          {{point(55.000, 0), point(55.001, 60), point(55.002, 120)}}},
         2 * kStep,
         120,
         120,
         kStep / 60,
         0,
         0},
        {"a pause between two stretches is not counted",
         {{},
          kStart,
          kStart + std::chrono::seconds(720),
          {{point(55.000, 0), point(55.001, 60)}, {point(55.001, 660), point(55.002, 720)}}},
         2 * kStep,
         120,
         120,
         kStep / 60,
         0,
         0},
        {"standing at a crossing is not moving",
         {{},
          kStart,
          kStart + std::chrono::seconds(160),
          {{point(55.000, 0), point(55.001, 60), point(55.00101, 120), point(55.002, 160)}}},
         2 * kStep,
         160,
         100,
         0.99 * kStep / 40,
         0,
         0},
        {"altitude noise below the step adds nothing",
         {{},
          kStart,
          kStart + std::chrono::seconds(240),
          {{point(55.000, 0, 100), point(55.001, 60, 101), point(55.002, 120, 104),
            point(55.003, 180, 102.5), point(55.004, 240, 99)}}},
         4 * kStep,
         240,
         240,
         kStep / 60,
         4,
         5},
        {"an end before the start gives no time",
         {{}, kStart, kStart - std::chrono::seconds(5), {{point(55.0, 0)}}},
         0,
         0,
         0,
         {},
         0,
         0},
    };
    for (const Case &c : cases) {
        const TrackStatistics stats = computeTrackStatistics(c.track);
        EXPECT_NEAR(stats.distance, c.distance, 0.5) << c.what;
        EXPECT_EQ(stats.totalSeconds, c.total) << c.what;
        EXPECT_EQ(stats.movingSeconds, c.moving) << c.what;
        // Presence is compared by itself, because the value check below is skipped when either
        // side is empty.
        EXPECT_EQ(stats.maxSpeed.has_value(), c.maxSpeed.has_value()) << c.what;
        if (stats.maxSpeed && c.maxSpeed) {
            EXPECT_NEAR(*stats.maxSpeed, *c.maxSpeed, 0.01) << c.what;
        }
        EXPECT_DOUBLE_EQ(stats.climb, c.climb) << c.what;
        EXPECT_DOUBLE_EQ(stats.descent, c.descent) << c.what;
    }
}

TEST(TrackTest, SegmentsAndTheElevationProfileFollowThePoints)
{
    // The second point has no altitude, and the stretches lie one step and 180 seconds apart.
    const Track track{{},
                      kStart,
                      kStart + std::chrono::seconds(300),
                      {{point(55.000, 0, 120), point(55.001, 60)},
                       {point(55.002, 240, 130), point(55.003, 300, 128)}}};
    const TrackStatistics stats = computeTrackStatistics(track);
    ASSERT_EQ(stats.movingSegments.size(), 2);
    EXPECT_EQ(stats.movingSegments[1].first(), (LatLon{55.002, 37.6}));
    ASSERT_EQ(stats.elevationProfile.size(), 3) << "points without altitude are left out";
    EXPECT_DOUBLE_EQ(stats.elevationProfile[0].x(), 0);
    // One step inside each stretch makes two; counting the gap would give three.
    EXPECT_NEAR(stats.elevationProfile[2].x(), 2 * kStep, 0.5)
        << "the distance runs on within each stretch, not across the pause";
    EXPECT_DOUBLE_EQ(stats.elevationProfile[2].y(), 128);
}

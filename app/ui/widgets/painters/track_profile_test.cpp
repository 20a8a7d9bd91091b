#include "app/ui/widgets/painters/track_profile.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(TrackProfileTest, ValuesAreInterpolatedAndHeldFlatBeyondTheEnds)
{
    const QList<QPointF> points = {{0, 10}, {10, 20}, {10, 40}, {20, 0}, {30, 30}};
    const struct
    {
        double x;
        double y;
    } cases[] = {
        {-5, 10}, {0, 10},  {5, 15}, // before the start and on the first segment
        {10, 40},                    // two points at one x: the later one
        {15, 20}, {25, 15},          // inner segments
        {30, 30}, {99, 30},          // the end and past it
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(*TrackProfile::valueAt(points, c.x), c.y) << c.x;
    EXPECT_FALSE(TrackProfile::valueAt({}, 1));
    EXPECT_DOUBLE_EQ(*TrackProfile::valueAt({{3, 7}}, 100), 7);
}

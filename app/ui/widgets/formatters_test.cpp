/*
 * Checks the text formatters against tables of inputs and exact expected strings. The values are
 * chosen around the points where the output changes form: the full hour, 995 metres and the halves
 * that rounding has to decide. Further checks cover the day with time, the coordinates and the
 * search folding.
 */
#include "app/ui/widgets/formatters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kiveta;
using namespace std::chrono;

TEST(FormattersTest, DurationsUnderAnHourHaveMinutesAndSecondsThenHoursAreAdded)
{
    // 59.999 s stays "00:59" because fractions are cut off, not rounded. Sixty minutes is the
    // first value with an hour part, and 125 hours shows that hours are not carried over into
    // days.
    const std::vector<std::pair<milliseconds, QString>> cases = {
        {minutes(7) + seconds(5), QStringLiteral("07:05")},
        {milliseconds(0), QStringLiteral("00:00")},
        {seconds(59) + milliseconds(999), QStringLiteral("00:59")},
        {minutes(59) + seconds(59), QStringLiteral("59:59")},
        {minutes(60), QStringLiteral("1:00:00")},
        {hours(1) + minutes(2) + seconds(3), QStringLiteral("1:02:03")},
        {hours(10), QStringLiteral("10:00:00")},
        {hours(125) + seconds(1), QStringLiteral("125:00:01")},
    };
    // The streamed count names the failing row, which the line number alone would not in a loop.
    for (const auto &[duration, expected] : cases)
        EXPECT_EQ(formatDuration(duration), expected) << duration.count();
}

TEST(FormattersTest, DistancesInTensOfMetresThenKilometresWithADecimalComma)
{
    // 4 rounds down to 0 tens and 5 up to 1. 994.9 gives 99.49 and so 99 tens, the last step
    // before kilometres. For -5 the half goes away from zero, from -0.5 to -1, hence "-10 м".
    const std::vector<std::pair<double, QString>> cases = {
        {0, QStringLiteral("0 м")},
        {4, QStringLiteral("0 м")},
        {5, QStringLiteral("10 м")},
        {15, QStringLiteral("20 м")},
        {994, QStringLiteral("990 м")},
        {994.9, QStringLiteral("990 м")},
        {995, QStringLiteral("1,0 км")},
        {12345, QStringLiteral("12,3 км")},
        {42195, QStringLiteral("42,2 км")},
        {-5, QStringLiteral("-10 м")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("— км")},
    };
    for (const auto &[metres, expected] : cases)
        EXPECT_EQ(formatDistance(metres), expected) << metres;
}

TEST(FormattersTest, DayTimeCoordinatesAndSearchFolding)
{
    const auto at = [](int month, int day, int hour, int minute) {
        // One year serves all cases, as the format does not print it.
        return QDateTime(QDate(2026, month, day), QTime(hour, minute));
    };
    // The hour stays without a leading zero while the minute gets one.
    EXPECT_EQ(formatDayTime(at(3, 5, 9, 7)), QStringLiteral("5 марта, 9:07"));
    EXPECT_EQ(formatDayTime(at(1, 1, 0, 0)), QStringLiteral("1 января, 0:00"));
    EXPECT_EQ(formatDayTime(at(5, 31, 23, 59)), QStringLiteral("31 мая, 23:59"));
    EXPECT_EQ(formatDayTime(at(12, 24, 18, 30)), QStringLiteral("24 декабря, 18:30"));
    EXPECT_EQ(formatDayTime(QDateTime()), QString());

    EXPECT_EQ(formatCoordinates(55.751244, 37.618423), QStringLiteral("55.751244, 37.618423"));
    // Short fractions are filled up to six places, and the sign is kept.
    EXPECT_EQ(formatCoordinates(-33.8688, 151.2), QStringLiteral("-33.868800, 151.200000"));

    // The capital "Ё" has to pass through both steps, lower case and then the replacement.
    EXPECT_EQ(foldForSearch(QStringLiteral("ЁЛКА")), QStringLiteral("елка"));
    EXPECT_EQ(foldForSearch(QStringLiteral("Ёжик в Тумане")), QStringLiteral("ежик в тумане"));
    EXPECT_EQ(foldForSearch(QStringLiteral("Kiveta 😀")), QStringLiteral("kiveta 😀"));
}

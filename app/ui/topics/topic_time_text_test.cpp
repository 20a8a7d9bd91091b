#include "app/ui/topics/topic_time_text.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(TopicTimeTextTest, TodayShowsTheTimeYesterdayAWordAndOlderDaysTheDate)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    const struct
    {
        QDateTime time;
        const char *shown;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 10), QTime(9, 5)), "09:05"},
        {QDateTime(QDate(2026, 3, 10), QTime(0, 0)), "00:00"},
        {QDateTime(QDate(2026, 3, 9), QTime(23, 59)), "вчера"},
        {QDateTime(QDate(2026, 3, 9), QTime(0, 0)), "вчера"},
        {QDateTime(QDate(2026, 3, 8), QTime(23, 59)), "08.03"},
        // Within the week still a date: the topic list names no weekdays.
        {QDateTime(QDate(2026, 3, 5), QTime(12, 0)), "05.03"},
        {QDateTime(QDate(2025, 12, 31), QTime(12, 0)), "31.12"},
        // A clock ahead of ours: the time of day, never tomorrow's date.
        {QDateTime(QDate(2026, 3, 11), QTime(0, 10)), "00:10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(topicTimeText(c.time, now), QString::fromUtf8(c.shown));
        EXPECT_EQ(topicTimeText(c.time.toUTC(), now), QString::fromUtf8(c.shown))
            << "the local date counts, whatever zone the time comes in";
    }
}

/*
 * Checks the limits of the timings ring, its tolerance when reading, the text made from records,
 * and the timed wrapper. The fixture tests write through TimingLog, or straight into its file, and
 * compare what readAll returns. Those that record need durations of at least 20 ms, as shorter
 * ones are skipped.
 */
#include "app/core/timing_log.h"

#include "app/core/app_exceptions.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::runTask;

namespace {
// The ring behind TimingLog is one static for the whole process, so the log objects of different
// tests reach the same ring.
class TimingLogTest : public ::testing::Test
{
protected:
    kiveta::testing::TempAppFolders folders;
    TimingLog log;
};
} // namespace

TEST_F(TimingLogTest, RecordsWholeMillisecondsFrom20msAndKeepsTheLast40)
{
    // One microsecond under the limit, so nothing is stored; the next call sits exactly on it.
    runTask(log.record(RunPlace::chat, 19'999us));
    EXPECT_TRUE(log.readAll().empty());
    runTask(log.record(RunPlace::chat, 20'000us, 3));
    runTask(log.record(RunPlace::chats, 20'999us));
    auto records = log.readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ms, 20);
    EXPECT_EQ(records[0].size, 3);
    EXPECT_EQ(records[1].ms, 20);

    // The tasks are not awaited here; they start eagerly, and drained waits for the queue. With
    // the two records above there are 47, so the oldest seven go: those two and 100 to 104, which
    // leaves 105 to 144.
    for (int i = 0; i < 45; ++i)
        log.record(RunPlace::start, std::chrono::milliseconds(100 + i));
    runTask(TimingLog::drained());
    records = log.readAll();
    ASSERT_EQ(records.size(), 40u);
    EXPECT_EQ(records.front().ms, 105);
    EXPECT_EQ(records.back().ms, 144);
}

TEST_F(TimingLogTest, ReadsTolerantlyAndDropsMistypedRecords)
{
    QFile file(TimingLog::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line has an unknown place, a fractional duration and no size, all of which are
    // tolerated. The second has its duration as text, so only that record is lost.
    file.write(R"({"at":"2026-03-01T10:00:00.000","what":"elsewhere","ms":31.9})" "\n"
               R"({"at":"2026-03-01T10:00:01.000","what":"chat","ms":"31"})");
    file.close();
    const auto records = log.readAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].what, RunPlace::start);
    EXPECT_EQ(records[0].ms, 31);
    EXPECT_EQ(records[0].size, 0);
}

TEST(TimingTextTest, LinesAndReport)
{
    TimingRecord bare{fromMillis(0), RunPlace::chat, 25, 0, {}, {}};
    // Only the end is compared, because the line opens with a local time that depends on the
    // machine's time zone.
    EXPECT_TRUE(formatTimingLines({bare}).endsWith(QStringLiteral(" · чат · 25 мс")));
    TimingRecord full{fromMillis(0), RunPlace::chats, 40, 12, QStringLiteral("1.17.0+29"), {}};
    EXPECT_TRUE(formatTimingLines({full}).endsWith(QStringLiteral(" · 40 мс · 12 · 1.17.0+29")));

    CrashRecord crash{fromMillis(0), CrashSource::async, QStringLiteral("x"), {}, {}};
    const QString onlyCrashes = formatDiagnosticsReport({crash}, {});
    EXPECT_FALSE(onlyCrashes.contains(QStringLiteral("Сколько занимало:")));
    EXPECT_FALSE(onlyCrashes.endsWith(QStringLiteral("\n\n")));
    EXPECT_TRUE(formatDiagnosticsReport({}, {bare}).startsWith(QStringLiteral("Сколько занимало:\n")));
    EXPECT_EQ(formatDiagnosticsReport({}, {}), QString());
}

TEST_F(TimingLogTest, TimedRecordsAFailureWithSizeZeroAndPassesItOn)
{
    auto failing = []() -> QCoro::Task<int> {
        // Sleeps past the 20 ms limit, or the failure would not be recorded at all.
        co_await QCoro::sleepFor(25ms);
        throw EpochTaken(4);
    };
    // The sizing function would give 9; the 0 checked below shows that it is not used for a
    // failure.
    EXPECT_THROW(runTask(log.timed<int>(failing, [](const int &) { return qint64(9); })), EpochTaken);
    auto ok = []() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(25ms);
        co_return 7;
    };
    EXPECT_EQ(runTask(log.timed<int>(ok, [](const int &value) { return qint64(value); })), 7);
    const auto records = log.readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].what, RunPlace::chat);
    EXPECT_EQ(records[0].size, 0);
    EXPECT_EQ(records[1].size, 7);
}

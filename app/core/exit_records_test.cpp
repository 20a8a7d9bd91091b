/*
 * Feeds readExitRecords hand-made answers and checks what reaches the crash log and where the
 * stored mark ends. Small callables stand in for the platform channel, and the log is drained
 * before each look at it because the records are written asynchronously.
 */
#include "app/core/exit_records.h"

#include "app/core/crash_log.h"
#include "app/core/preferences.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

QVariantMap exitRecord(qint64 at, qint64 reason, qint64 importance = 100)
{
    return {{QStringLiteral("at"), at}, {QStringLiteral("reason"), reason},
            {QStringLiteral("importance"), importance}};
}

ExitRecordSource answering(QVariant answer)
{
    // The coroutine reads the answer through the lambda, so the lambda has to outlive the task;
    // the reader ensures this by holding it as its own parameter.
    return [answer]() -> QCoro::Task<QVariant> { co_return answer; };
}

class ExitRecordsTest : public ::testing::Test
{
protected:
    kiveta::testing::TempAppFolders folders;
    // Declared after folders, whose root its path needs, as members are built in declared order.
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
};

} // namespace

TEST_F(ExitRecordsTest, RecordsOnlyNewExitsAndRemembersTheNewest)
{
    runTask(preferences.setInt(QStringLiteral("last_exit_seen"), 6));
    // With the mark at 6, time 5 is old, the text is no map, 12 has an importance above 100 and 11
    // a reason without text. That leaves 10 and 7, recorded in list order rather than by time.
    const QVariantList list = {exitRecord(5, 2), exitRecord(10, 5), QStringLiteral("not a map"),
                               exitRecord(7, 6), exitRecord(12, 3, 125), exitRecord(11, 8)};
    runTask(readExitRecords(answering(list), preferences));
    runTask(CrashLog::drained());
    auto records = CrashLog().readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].error, QStringLiteral("Сбой в нативном коде"));
    EXPECT_EQ(records[0].source, CrashSource::death);
    EXPECT_EQ(records[1].error, QStringLiteral("Приложение не отвечало"));
    EXPECT_EQ(preferences.getInt(QStringLiteral("last_exit_seen")), 12)
        << "a skipped low-memory record still advances the mark";

    runTask(readExitRecords(answering(list), preferences));
    runTask(CrashLog::drained());
    EXPECT_EQ(CrashLog().readAll().size(), 2u) << "a later run records nothing again";
}

TEST_F(ExitRecordsTest, BadAnswersEndSilently)
{
    // Reason 2 would be kept, but the numeric trace throws before anything is recorded or the mark
    // is stored.
    QVariantMap badTrace = exitRecord(20, 2);
    badTrace[QStringLiteral("trace")] = 42;
    runTask(readExitRecords(answering(QVariantList{badTrace}), preferences));
    runTask(readExitRecords(answering(QVariant()), preferences));
    // With no co_return this lambda is a plain function: it throws at the call itself, before a
    // task exists, and still inside the reader's try block.
    runTask(readExitRecords([]() -> QCoro::Task<QVariant> { throw std::runtime_error("no plugin"); },
                            preferences));
    runTask(CrashLog::drained());
    EXPECT_TRUE(CrashLog().readAll().empty());
    EXPECT_EQ(preferences.getInt(QStringLiteral("last_exit_seen")), std::nullopt);
    EXPECT_EQ(exitReasonText(3, 100), QStringLiteral("Не хватило памяти"));
    EXPECT_EQ(exitReasonText(3, 125), std::nullopt);
}

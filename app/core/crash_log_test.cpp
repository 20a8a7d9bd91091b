/*
 * Checks the text limits on recorded errors and the behaviour of the ring file on disk. The first
 * two tests call the text functions alone; the others use a fixture with temporary folders and go
 * through CrashLog handles. Writes are asynchronous, so a test either waits for the single task
 * with runTask or issues several and then waits for drained before it reads. Some tests also look
 * at the raw bytes, since reading back through the log would hide lines it had skipped.
 */
#include "app/core/crash_log.h"

#include "app/core/app_exceptions.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// The folders are declared before the log, so they are set up first. The ring itself lives as long
// as the process and is shared between these tests.
class CrashLogTest : public ::testing::Test
{
protected:
    // A file that cannot be opened reads as empty bytes here, not as a failure.
    QByteArray fileBytes() const
    {
        QFile file(CrashLog::filePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(CrashLog::filePath());
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    kiveta::testing::TempAppFolders folders;
    CrashLog log;
};

} // namespace

TEST(ErrorTextTest, ClipsToOneLineOf200Characters)
{
    // 100 + 1 + 100 + 1 + 48 makes 250 characters, so the clip keeps 200 and adds the ellipsis,
    // 201 in all. Index 100 is the first newline, now a space.
    QString text = QString(100, QLatin1Char('a')) + QLatin1Char('\n') + QString(100, QLatin1Char('b')) +
                   QLatin1Char('\n') + QString(48, QLatin1Char('c'));
    const QString clipped = clipErrorText(text);
    EXPECT_EQ(clipped.size(), 201);
    EXPECT_TRUE(clipped.endsWith(QChar(0x2026)));
    EXPECT_EQ(clipped.at(100), QLatin1Char(' '));
    // Exactly 200 characters is still within the limit and gets no ellipsis.
    EXPECT_EQ(clipErrorText(QString(200, QLatin1Char('x'))).size(), 200);
    EXPECT_EQ(clipErrorText(QStringLiteral("  одна строка \n")), QStringLiteral("одна строка"));

    QStringList lines;
    for (int i = 0; i < 35; ++i)
        lines << QString::number(i);
    EXPECT_EQ(stackHead(lines.join(QLatin1Char('\n'))).split(QLatin1Char('\n')).size(), 20);
    EXPECT_EQ(stackHead(std::nullopt), QString());
}

TEST(ErrorTextTest, DescribesByTypeNeverByMessage)
{
    // Takes the error by value with its own type, so make_exception_ptr stores that type and not a
    // base class.
    auto described = [](auto error) { return describeError(std::make_exception_ptr(error)); };
    EXPECT_EQ(described(ApiException(QStringLiteral("x"))), QStringLiteral("ApiException(ответа не было)"));
    EXPECT_EQ(described(ApiException(QStringLiteral("x"), 500)), QStringLiteral("ApiException(500)"));
    EXPECT_EQ(described(CoreError(QStringLiteral("group not found"))),
              kNativeErrorPrefix + QStringLiteral("group not found"));
    EXPECT_EQ(described(CorePanic(QStringLiteral("boom"))), kNativePanicPrefix + QStringLiteral("boom"));
    // The epoch number is left out, unlike in text(), which gives "EpochTaken(3)".
    EXPECT_EQ(described(EpochTaken(3)), QStringLiteral("EpochTaken"));
    // The message looks like a credential on purpose: only the type name may reach the log.
    EXPECT_EQ(described(std::runtime_error("token=secret")), QStringLiteral("runtime_error"));
}

TEST_F(CrashLogTest, KeepsTheLast20InOrderInAPrivateFile)
{
    // The 25 tasks are not awaited one by one; drained below waits for all of them. With room for
    // 20, e0 to e4 drop out and e5 becomes the oldest.
    for (int i = 0; i < 25; ++i)
        log.reportError(QStringLiteral("e%1").arg(i), CrashSource::sync);
    runTask(CrashLog::drained());
    const auto records = log.readAll();
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(records.front().error, QStringLiteral("e5"));
    EXPECT_EQ(records.back().error, QStringLiteral("e24"));
    EXPECT_EQ(records.back().source, CrashSource::sync);
    EXPECT_FALSE(records.back().build.isEmpty());
    // Newlines stand between records and not after the last one, which the newline count in the
    // next test relies on.
    EXPECT_FALSE(fileBytes().endsWith('\n'));
    const auto permissions = QFileInfo(CrashLog::filePath()).permissions();
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner);
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_FALSE(QFileInfo(folders.supportFolder()).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
}

TEST_F(CrashLogTest, ReadsADamagedFileAsFarAsItIsValidAndRewritesIt)
{
    const QByteArray good =
        R"({"at":"2026-01-02T03:04:05.006007","source":"nosuch","error":"old","stack":"","build":"1+2"})";
    // Six lines, of which two are usable: the good one and the one with just a time and an error.
    // The rest are plain text, a numeric time, broken UTF-8 with an unfinished object, and a last
    // line cut off in the middle.
    writeFile("not json\n" + good + "\n{\"at\":5,\"error\":\"x\"}\n\xff\xfe{\"at\":\n" +
              R"({"at":"2026-01-02T03:04:05.006","error":"no stack"})" + "\n{\"at\":\"2026-01-0");
    auto records = log.readAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].source, CrashSource::async) << "an unknown category reads as async";
    EXPECT_EQ(records[0].build, QStringLiteral("1+2"));
    EXPECT_EQ(records[1].stack, QString());

    // The next write rewrites the file from the records that could be read, so the damaged lines
    // disappear.
    runTask(log.reportError(QStringLiteral("new"), CrashSource::token));
    records = log.readAll();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.back().error, QStringLiteral("new"));
    // Three records have two newlines between them; any bad line left behind would raise the
    // count.
    EXPECT_EQ(fileBytes().count('\n'), 2) << "bad lines are gone from the file";
    EXPECT_TRUE(fileBytes().contains(R"("at":"2026-01-02T03:04:05.006007")"));
}

TEST_F(CrashLogTest, ConcurrentHandlesWriteInCallOrderAndClearIsOrderedToo)
{
    // A second handle shows that order is kept across handles: both records issued before clear
    // are removed, and the one issued after it stays, though nothing is awaited in between.
    const CrashLog other;
    log.reportError(QStringLiteral("first"), CrashSource::async);
    other.recordError(std::make_exception_ptr(EpochTaken(1)), CrashSource::composition,
                      QStringLiteral("frame 1\nframe 2"));
    log.clear();
    other.reportError(QStringLiteral("after clear"), CrashSource::async);
    runTask(CrashLog::drained());
    const auto records = log.readAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].error, QStringLiteral("after clear"));
}

TEST_F(CrashLogTest, JournalTextJoinsBlocksWithOneEmptyLine)
{
    runTask(log.reportError(QStringLiteral("one"), CrashSource::async));
    runTask(log.recordDeath(fromMillis(0), QStringLiteral("Сбой в нативном коде"), QStringLiteral("t1\nt2")));
    const QString journal = formatCrashJournal(log.readAll());
    const QStringList blocks = journal.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks[1].contains(QStringLiteral(" · аварийный выход · ")));
    // The error text comes straight before the trace, and the trace closes the block.
    EXPECT_TRUE(blocks[1].endsWith(QStringLiteral("Сбой в нативном коде\nt1\nt2")));
    EXPECT_EQ(formatCrashJournal({}), QString());
}

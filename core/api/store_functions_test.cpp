/*
 * Drives the message log and outbox through the library's exported call interface, as a host
 * would: arguments are encoded to bytes, called by function id, and the reply is decoded or read
 * as error text. The fixture opens stores at fixed paths in its temp folder, so a test can release
 * a handle, open the same file again and check what was kept. Each open gives the test one count
 * on the handle, which it must release, while the call helpers add one more for every call.
 * Besides normal use, the tests cover wrong keys, damaged files and paging after changes.
 */
#include "kiveta_core.h"
#include "kiveta_core_interface.h"
#include "testing/core_client.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

namespace kiveta::core {
namespace {

using testing::arguments;
using testing::CoreClient;
using testing::Reply;
namespace iface = kiveta::core_interface;
using F = iface::FunctionId;
namespace fs = std::filesystem;

// Both keys have the 32 bytes the stores demand, so opening with the second one fails for its
// value and not its length.
const Bytes kKey(32, 0x21);
const Bytes kOtherKey(32, 0x22);

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// Every field follows from the arguments, so a test can build the expected entry again instead of
// keeping it. Seq 2 gives "device-2", true for the even number, and 2 * 1000 - 1 = 1999.
LogEntry entry(const std::string &group, std::uint64_t seq, bool decrypted = true)
{
    return LogEntry{group,
                    seq,
                    "device-" + std::to_string(seq),
                    seq % 2 == 0,
                    std::int64_t(seq) * 1000 - 1,
                    decrypted,
                    text("{\"text\":\"secret words " + std::to_string(seq) + "\"}"),
                    false};
}

// Everything the store folder holds on disk, main file and WAL included.
std::string filesOnDisk(const fs::path &folder)
{
    std::string all;
    for (const auto &file : fs::recursive_directory_iterator(folder)) {
        // The walk also yields folders, such as the one holding the chats, which cannot be read as
        // a stream.
        if (!file.is_regular_file())
            continue;
        std::ifstream in(file.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

class StoreFunctionsTest : public ::testing::Test
{
protected:
    std::uint64_t openLog(const Bytes &key = kKey)
    {
        return m_client.openHandle(F::OpenMessageLog, arguments(historyPath(), key));
    }
    std::uint64_t openOutbox(const Bytes &key = kKey)
    {
        return m_client.openHandle(F::OpenOutbox, arguments(outboxPath(), key));
    }
    // A handle is a bare number that does not tell its kind, so the caller passes the release
    // function of the store that opened it.
    static void release(std::uint64_t handle, void (*releaseExport)(void *))
    {
        releaseExport(reinterpret_cast<void *>(handle));
    }
    // Calls with a handle as the host does: one count for the library per call.
    Reply logCall(F function, std::uint64_t log, const Bytes &rest = {})
    {
        // Without this the call would use up the test's own count, and the release at the end
        // would be one too many.
        kvc_message_log_retain(reinterpret_cast<void *>(log));
        // Encoded arguments simply follow one another, so appending the rest after the handle
        // gives the same bytes as encoding them together.
        Bytes args = arguments(log);
        args.insert(args.end(), rest.begin(), rest.end());
        return m_client.call(function, args);
    }
    Reply outboxCall(F function, std::uint64_t outbox, const Bytes &rest = {})
    {
        kvc_outbox_retain(reinterpret_cast<void *>(outbox));
        Bytes args = arguments(outbox);
        args.insert(args.end(), rest.begin(), rest.end());
        return m_client.call(function, args);
    }
    // A failed ASSERT leaves only this helper. The test goes on, but is still marked as failed.
    void append(std::uint64_t log, const LogEntry &e)
    {
        ASSERT_EQ(logCall(F::MessageLogAppend, log, arguments(e)).action, 0);
    }
    std::string historyPath() const { return m_dir.file("history_u1.bin"); }
    std::string outboxPath() const { return m_dir.file("outbox_u1.bin"); }

    CoreClient m_client;
    testing::TempDir m_dir;
};

TEST_F(StoreFunctionsTest, HistoryKeepsChatsApartAndSurvivesReopening)
{
    std::uint64_t log = openLog();
    // The folder takes its name from the history file's stem: history_u1.bin gives
    // history_u1.chats.
    EXPECT_TRUE(fs::is_directory(m_dir.file("history_u1.chats")));
    EXPECT_EQ(logCall(F::MessageLogOpenReport, log).payload, Bytes{0});
    // Stored out of order, with 2 and 5 undecrypted, so the sorted lists below cannot come from
    // insertion order.
    for (std::uint64_t seq : {3, 1, 2, 5})
        append(log, entry("g1", seq, seq != 2 && seq != 5));
    append(log, entry("g2", 9));
    // Re-appending a seq replaces it: the message decrypted later.
    append(log, entry("g1", 5, true));
    // The largest seq, empty strings and a negative time must come back unchanged, which fails if
    // a field is narrowed or its sign is lost.
    LogEntry extreme{"g3", std::numeric_limits<std::uint64_t>::max(), "", false, -1, false, {},
                     true};
    append(log, extreme);
    release(log, kvc_message_log_release);

    // Opened again, so the answers below come from what was stored and not from the first handle's
    // memory.
    log = openLog();
    using Seqs = std::vector<std::uint64_t>;
    EXPECT_EQ(
        logCall(F::MessageLogLastSeq, log, arguments(std::string("g1"))).value<std::uint64_t>(),
        5u);
    EXPECT_EQ(
        logCall(F::MessageLogLastSeq, log, arguments(std::string("none"))).value<std::uint64_t>(),
        0u);
    EXPECT_EQ(logCall(F::MessageLogStoredSeqs, log, arguments(std::string("g1"))).value<Seqs>(),
              (Seqs{1, 2, 3, 5}));
    // Seq 5 was first stored undecrypted and then replaced by a decrypted entry, so just 2 is
    // left.
    EXPECT_EQ(
        logCall(F::MessageLogUndecryptedSeqs, log, arguments(std::string("g1"))).value<Seqs>(),
        (Seqs{2}));
    EXPECT_EQ(logCall(F::MessageLogStoredSeqs, log, arguments(std::string("g2"))).value<Seqs>(),
              (Seqs{9}));
    // The newest two of 1, 2, 3 and 5 are 3 and 5, returned oldest first.
    auto latest = logCall(F::MessageLogLatest, log, arguments(std::string("g1"), std::int32_t(2)))
                      .value<std::vector<LogEntry>>();
    EXPECT_EQ(latest, (std::vector<LogEntry>{entry("g1", 3), entry("g1", 5)}));
    EXPECT_EQ(logCall(F::MessageLogLatest, log, arguments(std::string("g3"), std::int32_t(9)))
                  .value<std::vector<LogEntry>>(),
              std::vector<LogEntry>{extreme});
    // A refused call carries its message as the payload, hence text() instead of value().
    EXPECT_EQ(
        logCall(F::MessageLogLatest, log, arguments(std::string("g1"), std::int32_t(-1))).text(),
        "count must not be negative");

    // Seq 4 was never stored, so it is not counted. This leaves 2 and 3, which is why removing the
    // chat replies 2 as well.
    EXPECT_EQ(logCall(F::MessageLogRemoveSeqs, log, arguments(std::string("g1"), Seqs{1, 4, 5}))
                  .value<std::uint64_t>(),
              2u);
    EXPECT_EQ(
        logCall(F::MessageLogRemoveChat, log, arguments(std::string("g1"))).value<std::uint64_t>(),
        2u);
    EXPECT_EQ(logCall(F::MessageLogStoredSeqs, log, arguments(std::string("g1"))).value<Seqs>(),
              Seqs{});
    EXPECT_EQ(logCall(F::MessageLogStoredSeqs, log, arguments(std::string("g2"))).value<Seqs>(),
              (Seqs{9}));
    release(log, kvc_message_log_release);
}

TEST_F(StoreFunctionsTest, AppendsReachTheFileWhileTheLogStaysOpen)
{
    std::uint64_t writer = openLog();
    for (std::uint64_t seq = 1; seq <= 3; ++seq)
        append(writer, entry("g", seq));
    // A single append gets a moment to reach the file before a second handle reads it. The writer
    // stays open, so its release cannot be what saved the entries.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::uint64_t reader = openLog();
    EXPECT_EQ(
        logCall(F::MessageLogLastSeq, reader, arguments(std::string("g"))).value<std::uint64_t>(),
        3u);
    release(reader, kvc_message_log_release);
    release(writer, kvc_message_log_release);
}

TEST_F(StoreFunctionsTest, APageIsOnDiskWhenItsAppendReturns)
{
    using Seqs = std::vector<std::uint64_t>;
    std::uint64_t writer = openLog();
    // Stored undecrypted first, so the page has to replace an entry as well as add new ones.
    append(writer, entry("g", 1, false));
    const std::vector<LogEntry> page{entry("g", 1), entry("g", 2), entry("g", 4, false)};
    ASSERT_EQ(logCall(F::MessageLogAppendAll, writer, arguments(page)).action, 0);
    // Opened with no wait, unlike in the test above: a page must be readable by another handle as
    // soon as AppendAll replies.
    std::uint64_t reader = openLog();
    EXPECT_EQ(logCall(F::MessageLogStoredSeqs, reader, arguments(std::string("g"))).value<Seqs>(),
              (Seqs{1, 2, 4}));
    EXPECT_EQ(
        logCall(F::MessageLogUndecryptedSeqs, reader, arguments(std::string("g"))).value<Seqs>(),
        (Seqs{4}));
    release(reader, kvc_message_log_release);
    release(writer, kvc_message_log_release);
}

TEST_F(StoreFunctionsTest, ReadSincePagesForwardAndStartsOverAfterChanges)
{
    std::uint64_t log = openLog();
    for (std::uint64_t seq = 1; seq <= 120; ++seq)
        append(log, entry("g", seq));
    auto read = [&](const Bytes &cursor, std::uint64_t known) {
        return logCall(F::MessageLogReadSince, log, arguments(std::string("g"), cursor, known))
            .value<LogPage>();
    };
    // An empty cursor starts at the first message. A zero in continued tells the caller to drop
    // the pages it holds, and any other value tells it to add this page to them.
    LogPage first = read({}, 0);
    EXPECT_EQ(first.continued, 0u);
    // A page holds at most 50 entries, so 120 messages come as 50, 50 and 20.
    ASSERT_EQ(first.entries.size(), 50u);
    EXPECT_EQ(first.entries.front(), entry("g", 1));
    LogPage second = read(first.cursor, 50);
    EXPECT_NE(second.continued, 0u);
    EXPECT_EQ(second.entries.front().seq, 51u);
    LogPage third = read(second.cursor, 100);
    EXPECT_EQ(third.entries.size(), 20u);
    // At the end the page is empty but still continued, which means nothing new rather than start
    // over. Its cursor stays usable for later messages.
    LogPage caughtUp = read(third.cursor, 120);
    EXPECT_NE(caughtUp.continued, 0u);
    EXPECT_TRUE(caughtUp.entries.empty());

    // New messages at the end continue the pages.
    append(log, entry("g", 121));
    LogPage appended = read(caughtUp.cursor, 120);
    EXPECT_NE(appended.continued, 0u);
    ASSERT_EQ(appended.entries.size(), 1u);

    // A removal, or a message stored before the cursor, restarts from the beginning.
    logCall(F::MessageLogRemoveSeqs, log,
            arguments(std::string("g"), std::vector<std::uint64_t>{10}));
    LogPage restarted = read(appended.cursor, 121);
    EXPECT_EQ(restarted.continued, 0u);
    EXPECT_EQ(restarted.entries.front().seq, 1u);
    // With 10 removed, the entries run 1 to 9 and then 11, so index 9 holds seq 11.
    EXPECT_EQ(restarted.entries[9].seq, 11u);
    LogPage next = read(restarted.cursor, 50);
    EXPECT_NE(next.continued, 0u);
    // The cursor already stands past seq 100, so a message stored at 10 would be missed if the
    // pages simply went on.
    append(log, entry("g", 10, false));
    EXPECT_EQ(read(next.cursor, 100).continued, 0u);
    // Bytes that are not a cursor start over from the beginning instead of failing the call.
    EXPECT_EQ(read(text("not a cursor"), 3).continued, 0u);
    release(log, kvc_message_log_release);
}

TEST_F(StoreFunctionsTest, StoreFilesHoldNothingReadable)
{
    std::uint64_t log = openLog();
    for (std::uint64_t seq = 1; seq <= 5; ++seq)
        append(log, entry("chat-alpha", seq));
    std::uint64_t outbox = openOutbox();
    OutboxRecord record{
        "0123456789abcdef0123456789abcdef",      "chat-alpha",    4, 2,    1700000000000,
        text("{\"text\":\"secret words out\"}"), Bytes(20, 0xC7), 0, false};
    ASSERT_EQ(outboxCall(F::OutboxPut, outbox, arguments(record)).action, 0);
    // Both handles are still open, so the scan covers the files as they are during use.
    std::string disk = filesOnDisk(m_dir.path());
    // Samples of the group id, the message bodies, the sender names and the outbox id.
    for (const char *clear : {"chat-alpha", "secret words", "device-", "0123456789abcdef"})
        EXPECT_EQ(disk.find(clear), std::string::npos) << clear;
    release(log, kvc_message_log_release);
    release(outbox, kvc_outbox_release);
}

TEST_F(StoreFunctionsTest, WrongKeysAndDamagedFilesGiveDeclaredErrors)
{
    // Both stores are first created with the right key, so that there is something for the other
    // key to fail on.
    std::uint64_t log = openLog();
    append(log, entry("g", 1));
    release(log, kvc_message_log_release);
    std::uint64_t outbox = openOutbox();
    release(outbox, kvc_outbox_release);

    for (F open : {F::OpenMessageLog, F::OpenOutbox}) {
        std::string path = open == F::OpenMessageLog ? historyPath() : outboxPath();
        Reply wrong = m_client.call(open, arguments(path, kOtherKey));
        EXPECT_EQ(wrong.action, 1);
        EXPECT_EQ(wrong.text(), "the store key does not open this store");
        // One byte short: the length has an error of its own, apart from that of a wrong key.
        EXPECT_EQ(m_client.call(open, arguments(path, Bytes(31, 1))).text(),
                  "store key must be 32 bytes");
    }
    // The history is still intact for the right key.
    log = openLog();
    EXPECT_EQ(
        logCall(F::MessageLogLastSeq, log, arguments(std::string("g"))).value<std::uint64_t>(), 1u);
    release(log, kvc_message_log_release);

    // Overwrites the whole outbox file. A damaged outbox refuses to open, whereas an unreadable
    // history is set aside and started anew, as the next test shows.
    std::ofstream(outboxPath(), std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
    EXPECT_EQ(m_client.call(F::OpenOutbox, arguments(outboxPath(), kKey)).text(),
              "the outbox store file is damaged");
}

TEST_F(StoreFunctionsTest, UnreadableHistoryIsSetAsideAndReported)
{
    // Removing a file that does not exist is not an error, so this holds in a fresh folder too.
    fs::remove(historyPath());
    std::ofstream(historyPath(), std::ios::binary) << std::string(4096, 'z');
    std::uint64_t log = openLog();
    ASSERT_NE(log, 0u);
    auto report = logCall(F::MessageLogOpenReport, log).value<std::optional<LogOpenReport>>();
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->startedAnew);
    // The whole file was filler, so all 4096 bytes count as unreadable.
    EXPECT_EQ(report->unreadableBytes, 4096u);
    // The old bytes are kept under another path, so starting anew destroys nothing.
    EXPECT_TRUE(fs::exists(report->savedPath));
    // The new log must accept entries, not merely open.
    append(log, entry("g", 1));
    release(log, kvc_message_log_release);
}

TEST_F(StoreFunctionsTest, OutboxKeepsOrderCountsRefusalsAndRemoves)
{
    std::uint64_t outbox = openOutbox();
    auto record = [](const std::string &id, std::uint32_t generation) {
        // 1 << 40 needs more than 32 bits and -5 needs a sign, so a field narrowed on its way
        // through the store shows up in the comparison.
        return OutboxRecord{id, "g", 1ull << 40, generation, -5, text("{}"), Bytes{1, 2}, 0, false};
    };
    // This generation does not fit a signed 32-bit number. Storing b before a also makes insertion
    // order differ from order by id.
    ASSERT_EQ(outboxCall(F::OutboxPut, outbox, arguments(record("b", 0x80000001u))).action, 0);
    ASSERT_EQ(outboxCall(F::OutboxPutAll, outbox,
                         arguments(std::vector<OutboxRecord>{record("a", 1), record("c", 2)}))
                  .action,
              0);
    // Putting a stored id again replaces it in place.
    OutboxRecord changed = record("b", 7);
    changed.held = true;
    ASSERT_EQ(outboxCall(F::OutboxPut, outbox, arguments(changed)).action, 0);

    // Counts start at 0 and go up by one for each call, and the reply is the new value.
    EXPECT_EQ(outboxCall(F::OutboxCountRefusal, outbox, arguments(std::string("a")))
                  .value<std::uint32_t>(),
              1u);
    EXPECT_EQ(outboxCall(F::OutboxCountRefusal, outbox, arguments(std::string("a")))
                  .value<std::uint32_t>(),
              2u);
    EXPECT_EQ(outboxCall(F::OutboxCountRefusal, outbox, arguments(std::string("zz"))).text(),
              "outbox entry not found");
    release(outbox, kvc_outbox_release);

    outbox = openOutbox();
    auto listed = outboxCall(F::OutboxEntries, outbox).value<std::vector<OutboxRecord>>();
    // The count of 2 has to outlive the reopening, so it is expected in the listed record.
    OutboxRecord refused = record("a", 1);
    refused.refusals = 2;
    // The order is b, a, c: replacing b kept its first place, and the list is not sorted by id.
    EXPECT_EQ(listed, (std::vector<OutboxRecord>{changed, refused, record("c", 2)}));

    EXPECT_EQ(outboxCall(F::OutboxRemove, outbox, arguments(std::string("a"))).action, 0);
    EXPECT_EQ(outboxCall(F::OutboxRemoveEntry, outbox, arguments(std::string("c"))).action, 0);
    // Removing the same id twice succeeds both times, so a caller can repeat a removal without
    // checking first.
    EXPECT_EQ(outboxCall(F::OutboxRemoveEntry, outbox, arguments(std::string("c"))).action, 0);
    EXPECT_EQ(outboxCall(F::OutboxEntries, outbox).value<std::vector<OutboxRecord>>(),
              std::vector<OutboxRecord>{changed});
    release(outbox, kvc_outbox_release);
}

} // namespace
} // namespace kiveta::core

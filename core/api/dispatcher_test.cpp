/*
 * Drives the dispatcher through the exported kvc_ functions and a CoreClient, and watches replies,
 * recorded panics, handle counts and the thread a reply arrives on. Calls cover declared and
 * unknown functions, malformed buffers, handles of the wrong type or already released, and many
 * callers at once. The panic log and the post function belong to the process and not to a test, so
 * the fixture empties the first before each test and the last test puts a client back after
 * replacing the second.
 */
#include "base/core_failure.h"
#include "kiveta_core.h"
#include "kiveta_core_interface.h"
#include "testing/core_client.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace kiveta::core {
namespace {

using testing::arguments;
using testing::CoreClient;
using testing::Reply;
using F = iface::FunctionId;

// A fixed key of the right size; nothing here depends on its value.
const Bytes kKey(32, 0x11);

class DispatcherTest : public ::testing::Test
{
protected:
    // Taking the panics also removes them, so the counts in a test start from zero.
    void SetUp() override { m_client.call(F::TakeNativePanics); }
    std::vector<std::string> panics()
    {
        return m_client.call(F::TakeNativePanics).value<std::vector<std::string>>();
    }

    CoreClient m_client;
    testing::TempDir m_dir;
};

TEST_F(DispatcherTest, ContentHashIsTheGeneratedOne)
{
    EXPECT_EQ(kvc_content_hash(), iface::kContentHash);
    EXPECT_EQ(kvc_init_host_api(nullptr), 0);
}

// Every declared function answers an empty buffer with one reply, and a function without an
// error kind never answers with an error reply (the host could not decode it).
TEST_F(DispatcherTest, EveryFunctionRepliesWithADeclaredAction)
{
    // Called without arguments, a function that needs some fails while reading them. The
    // dispatcher turns that into an error reply for a CoreError function and into a panic for the
    // others.
    for (const auto &function : iface::kFunctions) {
        Reply reply = m_client.call(function.id);
        ASSERT_LE(reply.action, 3) << function.name;
        // Action 2 closes a stream and is not an answer to a plain call.
        EXPECT_NE(reply.action, 2) << function.name;
        if (function.errorKind == iface::ErrorKind::None) {
            EXPECT_NE(reply.action, 1) << function.name;
        }
        if (reply.action == 1 && function.errorKind == iface::ErrorKind::CoreError) {
            EXPECT_FALSE(reply.text().empty()) << function.name;
        }
    }
}

TEST_F(DispatcherTest, UnknownFunctionIdsPanicAndAreRecorded)
{
    // Includes a negative id, one far beyond the others and small numbers in between, so the
    // lookup has to refuse gaps as well as values out of range.
    for (std::int32_t unknown : {0, 12, 50, 69, 70, -1, 100000}) {
        Reply reply = m_client.call(unknown);
        EXPECT_EQ(reply.action, 3) << unknown;
        EXPECT_EQ(reply.text(), "unknown function id " + std::to_string(unknown));
    }
    std::vector<std::string> recorded = panics();
    EXPECT_EQ(recorded.size(), 7u);
    // The previous call already took the seven entries.
    EXPECT_TRUE(panics().empty());
}

TEST_F(DispatcherTest, MalformedBuffersGetTheDeclaredError)
{
    // Length beyond capacity, a negative length, and a null buffer with data.
    std::uint8_t *buffer = kvc_buffer_alloc(8);
    // The length is checked before the function runs. runBuffer wipes and frees the buffer even
    // when it refuses it, so it must not be used again and the next case allocates its own.
    Reply tooLong = m_client.dispatchRaw(F::MessageLogLastSeq, buffer, 8, 9);
    EXPECT_EQ(tooLong.action, 1);
    EXPECT_EQ(tooLong.text(), "malformed argument buffer");
    buffer = kvc_buffer_alloc(8);
    // This function declares no CoreError, so the same kind of fault comes back as a panic.
    EXPECT_EQ(m_client.dispatchRaw(F::VerifySignature, buffer, 8, -1).action, 3);
    EXPECT_EQ(m_client.dispatchRaw(F::SealLocalRecord, nullptr, 0, 4).action, 3);

    // Truncated and over-long arguments of a CoreError function and of an enumeration one.
    Bytes good = arguments(std::string("a"), std::string("b"));
    // Without its last byte the second string is shorter than its length says.
    Reply truncated = m_client.call(F::EncryptFile, Bytes(good.begin(), good.end() - 1));
    EXPECT_EQ(truncated.action, 1);
    EXPECT_EQ(truncated.text(), "malformed arguments: read past the end of the buffer");
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_EQ(m_client.call(F::EncryptFile, longer).text(),
              "malformed arguments: unexpected bytes after the last value");
    // The plain data is missing. An enumeration error cannot express malformed arguments, so this
    // is a panic too.
    EXPECT_EQ(m_client.call(F::SealLocalRecord, arguments(kKey)).action, 3);
    // The two refused buffers of functions without CoreError and the call just above; error
    // replies are not recorded.
    EXPECT_EQ(panics().size(), 3u);
}

TEST_F(DispatcherTest, BufferResizeKeepsContents)
{
    std::uint8_t *buffer = kvc_buffer_alloc(8);
    std::memcpy(buffer, "abcdefgh", 8);
    // The old pointer is given up here, as with realloc.
    buffer = kvc_buffer_resize(buffer, 8, 16);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 8), 0);
    EXPECT_EQ(kvc_buffer_alloc(-1), nullptr);
    // A refused resize leaves the buffer alone, so it still has to be freed below. std::free fits
    // because the dispatcher releases argument buffers the same way.
    EXPECT_EQ(kvc_buffer_resize(buffer, 16, -1), nullptr);
    std::free(buffer);
}

TEST_F(DispatcherTest, HandleCountsFollowTheOwnersAndCalls)
{
    // Opening hands the caller one count, which the test gives back near its end.
    std::uint64_t log =
        m_client.openHandle(F::OpenMessageLog, arguments(m_dir.file("history_u1.bin"), kKey));
    void *address = reinterpret_cast<void *>(log);
    EXPECT_EQ(kvc_strong_count(address), 1);

    // A call's count is the library's: taken by the host, released when the call ends, also
    // when it fails after reading the handle.
    kvc_message_log_retain(address);
    EXPECT_EQ(m_client.call(F::MessageLogLastSeq, arguments(log, std::string("g"))).action, 0);
    EXPECT_EQ(kvc_strong_count(address), 1);
    kvc_message_log_retain(address);
    // The second argument is missing, so the call fails with the handle already read, and the
    // count taken for it must still be released.
    EXPECT_EQ(m_client.call(F::MessageLogLastSeq, arguments(log)).action, 1);
    EXPECT_EQ(kvc_strong_count(address), 1);

    // A handle of another type is refused and its count left alone.
    kvc_outbox_retain(address);
    // The retain above already failed for the wrong type and took no count, so this call has none
    // to give back.
    Reply wrongType = m_client.call(F::OutboxEntries, arguments(log));
    EXPECT_EQ(wrongType.action, 1);
    EXPECT_EQ(wrongType.text(), "the argument is not a live Outbox handle");
    EXPECT_EQ(kvc_strong_count(address), 1);

    // Takes the count to 2, and the two releases bring it to 0, which closes the log.
    kvc_message_log_retain(address);
    kvc_message_log_release(address);
    kvc_message_log_release(address);
    EXPECT_EQ(kvc_strong_count(address), 0);
    // The number in log now names nothing live. The call must answer with an error and not use the
    // address.
    Reply dead = m_client.call(F::MessageLogLastSeq, arguments(log, std::string("g")));
    EXPECT_EQ(dead.text(), "the argument is not a live MessageLog handle");
    // Mismatched counting is a bridge fault: recorded, never a crash.
    kvc_message_log_release(address);
    // Two entries, in the order of the mistakes: the retain as an outbox and the release after the
    // count reached zero. The refused calls gave error replies and are not listed.
    EXPECT_EQ(panics(), (std::vector<std::string>{
                            "retain of an address that is not a live Outbox handle",
                            "release of an address that is not a live MessageLog handle"}));
}

TEST_F(DispatcherTest, HandleResultsAreAddressAndSize)
{
    Reply reply = m_client.call(F::OpenOutbox, arguments(m_dir.file("outbox_u1.bin"), kKey));
    ASSERT_EQ(reply.action, 0);
    // Twelve bytes hold the 64-bit address and a size of four bytes.
    ASSERT_EQ(reply.payload.size(), 12u);
    auto handle = reply.value<HandleResult>();
    EXPECT_GT(handle.size, 0);
    EXPECT_EQ(kvc_strong_count(reinterpret_cast<void *>(handle.address)), 1);
    // Gives back the count that came with the result.
    kvc_outbox_release(reinterpret_cast<void *>(handle.address));
}

// Eight threads share one client and make 50 calls each. A lost or mixed-up reply would show as a
// missing key, so the sum has to be 400.
TEST_F(DispatcherTest, CallsInFlightEachGetTheirReply)
{
    std::vector<std::thread> callers;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                ok += m_client.call(F::NewArchiveKey).value<Bytes>().size() == 32;
        });
    }
    for (auto &caller : callers)
        caller.join();
    EXPECT_EQ(ok.load(), 400);
}

// Shared between recordThread and the test. They are globals because the post function is a plain
// function pointer and cannot carry state of its own.
std::mutex gSeenMutex;
std::condition_variable gSeenArrived;
std::optional<std::thread::id> gSeenThread;
bool gSeenBeforeReturn = false;
// Atomic because the test thread sets it while a worker may be reading it.
std::atomic<bool> gDispatchReturned{false};

// Stands in as the post function and notes the thread it is called on, and whether kvc_dispatch
// had returned by then. The reply itself is ignored.
bool recordThread(std::int64_t, void *)
{
    {
        std::lock_guard lock(gSeenMutex);
        gSeenThread = std::this_thread::get_id();
        gSeenBeforeReturn = !gDispatchReturned.load();
    }
    // Notifies after the lock is released, so the woken thread can take it at once.
    gSeenArrived.notify_all();
    return true;
}

// Short functions with a small argument run on the calling thread and post their reply before
// kvc_dispatch returns; the same function with a large argument, and a function that touches the
// file system, go to a worker.
TEST_F(DispatcherTest, ShortCallsRunOnTheCallingThreadAndTheRestOnWorkers)
{
    struct Case
    {
        const char *name;
        F function;
        Bytes arguments;
        bool onCaller;
    };
    // The 5000 letters pass the limit of 4096 argument bytes, which moves a function that
    // otherwise runs on the caller to a worker. CheckFile goes there despite its small argument.
    const Case cases[] = {
        {"short", F::ArchiveEntryName, arguments(kKey, std::string("g1"), std::uint64_t(7)), true},
        {"short with a large argument", F::ArchiveEntryName,
         arguments(kKey, std::string(5000, 'g'), std::uint64_t(7)), false},
        {"file system", F::CheckFile, arguments(m_dir.file("none")), false},
    };
    kvc_set_post_function(&recordThread);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(gSeenMutex);
            gSeenThread.reset();
        }
        // Must be cleared before the dispatch, or the reply would see the value left by the
        // previous case.
        gDispatchReturned = false;
        auto capacity = std::int32_t(c.arguments.size());
        std::uint8_t *buffer = kvc_buffer_alloc(capacity);
        // The dispatcher frees the buffer it is given, so it gets a copy and the case keeps its
        // own bytes.
        std::memcpy(buffer, c.arguments.data(), c.arguments.size());
        kvc_dispatch(std::int32_t(c.function), 1, buffer, capacity, capacity);
        gDispatchReturned = true;
        // A reply on the calling thread has arrived before this wait starts. The predicate finds
        // the stored id, so the earlier notification is not missed.
        std::unique_lock lock(gSeenMutex);
        ASSERT_TRUE(gSeenArrived.wait_for(lock, std::chrono::seconds(10),
                                          [] { return gSeenThread.has_value(); }));
        EXPECT_EQ(*gSeenThread == std::this_thread::get_id(), c.onCaller);
        // A worker may post before or after kvc_dispatch returns, so the order is checked just for
        // calls on the caller.
        if (c.onCaller) {
            EXPECT_TRUE(gSeenBeforeReturn);
        }
    }
    // The fixture's client takes the replies again.
    CoreClient restored;
}

} // namespace
} // namespace kiveta::core

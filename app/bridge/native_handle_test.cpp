/*
 * Reads the library's own strong count to check that handles and calls in flight take and return
 * exactly the counts they should. The address is copied out as a number first, so that the count
 * can still be asked for after the owning object is gone.
 */
#include "app/bridge/core_functions.h"
#include "app/bridge/message_log.h"
#include "app/bridge/native_core_test_support.h"
#include "app/bridge/outbox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::nativeStrongCount;
using kiveta::testing::runTask;

namespace {

class NativeHandleTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    const QByteArray m_key = QByteArray(32, '\x07');
};

} // namespace

TEST_F(NativeHandleTest, TheCountRisesWithCallsInFlightAndFallsWithTheOwner)
{
    std::uint64_t address = 0;
    {
        const MessageLog log =
            runTask(openMessageLog(path(QStringLiteral("history_u1.bin")), m_key));
        address = *log.native().address();
        EXPECT_EQ(nativeStrongCount(address), 1);

        // Slow calls keep the library's workers (four at most) busy, so the ten calls queued
        // behind them are certainly still in flight when the count is read.
        std::vector<QCoro::Task<PasswordKeys>> blockers;
        // The blockers are started first and finished last, so the calls queue up behind them.
        for (int i = 0; i < 4; ++i)
            blockers.push_back(
                deriveArgon2Keys(QStringLiteral("p"), QByteArray(16, 's'), 65536, 3, 1, 32));
        std::vector<QCoro::Task<std::uint64_t>> calls;
        for (int i = 0; i < 10; ++i)
            calls.push_back(log.lastSeq(QStringLiteral("g1")));
        // One count for the owner and ten for the waiting calls: 1 + 10 = 11.
        EXPECT_EQ(nativeStrongCount(address), 11) << "one count per call in flight";
        for (auto &call : calls)
            EXPECT_EQ(runTask(std::move(call)), 0u);
        for (auto &blocker : blockers)
            runTask(std::move(blocker));
        // Polled rather than read once, since a call's count may be given back a little after its
        // reply has arrived. All calls have to be finished before the scope ends, or their counts
        // would keep the object alive past its owner.
        EXPECT_TRUE(kiveta::testing::waitUntil([&] { return nativeStrongCount(address) == 1; }));
    }
    EXPECT_EQ(nativeStrongCount(address), 0) << "the dropped owner released its count once";
}

TEST_F(NativeHandleTest, AMovedHandleReleasesOnceAndTheMovedFromOneIsRefused)
{
    Outbox first = runTask(openOutbox(path(QStringLiteral("outbox_u1.bin")), m_key));
    const std::uint64_t address = *first.native().address();
    // Both objects stay alive from here, but only the second holds the address, so the count is
    // still 1, neither doubled nor dropped.
    std::optional<Outbox> second(std::move(first));
    EXPECT_EQ(nativeStrongCount(address), 1);

    // Refused before anything is allocated or counted.
    EXPECT_THROW(runTask(first.entries()), CoreBridgeError);
    EXPECT_EQ(nativeStrongCount(address), 1);
    EXPECT_TRUE(runTask(second->entries()).isEmpty());

    // The first Outbox still exists here, so a count of 0 shows that it held none.
    second.reset();
    EXPECT_EQ(nativeStrongCount(address), 0);
}

/*
 * Runs the outbox store against the real library and a file in a temporary folder, closing and
 * reopening it to see what was kept. Every test gets its own folder, while the bridge is shared by
 * the process.
 */
#include "app/bridge/native_core_test_support.h"
#include "app/bridge/outbox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class OutboxTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    Outbox open(const QByteArray &key) const { return runTask(openOutbox(m_path, key)); }

    // Builds a distinct but repeatable entry from n, so that a test can make the expected value
    // again. The id is n in hexadecimal, padded to 32 digits: 10 gives 31 zeros and an a. The
    // generation is past the signed 32-bit range, and only entry 2 is held.
    static OutboxRecord record(int n)
    {
        OutboxRecord made;
        made.id = QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
        made.groupId = QStringLiteral("g1");
        made.epoch = 3;
        made.generation = 2147483648u + std::uint32_t(n);
        made.createdAt = 1700000000000 + n;
        made.payload = QByteArrayLiteral("{\"text\":\"hi\"}");
        made.ciphertext = QByteArray(40, char(n));
        made.held = n == 2;
        return made;
    }

    QTemporaryDir m_dir;
    // Initialised from m_dir, so it has to stay declared after it.
    const QString m_path = m_dir.filePath(QStringLiteral("outbox_u1.bin"));
    const QByteArray m_key = QByteArray(32, '\x21');
};

} // namespace

TEST_F(OutboxTest, KeepsEntriesInOrderAcrossAReopenAndCountsRefusals)
{
    {
        // The inner scope destroys this Outbox, so the entries below are read through a newly
        // opened one.
        const Outbox outbox = open(m_key);
        runTask(outbox.put(record(1)));
        runTask(outbox.putAll({record(2), record(3), record(4)}));
        EXPECT_EQ(runTask(outbox.countRefusal(record(3).id)), 1u);
        EXPECT_EQ(runTask(outbox.countRefusal(record(3).id)), 2u);
        EXPECT_THROW(runTask(outbox.countRefusal(QStringLiteral("missing"))), CoreError);
    }

    const Outbox outbox = open(m_key);
    const QList<OutboxRecord> stored = runTask(outbox.entries());
    ASSERT_EQ(stored.size(), 4);
    for (int i = 0; i < 4; ++i) {
        OutboxRecord expected = record(i + 1);
        // record leaves the refusal count at its default, so the stored count is taken over and
        // the comparison covers the other fields.
        expected.refusals = stored[i].refusals;
        EXPECT_EQ(stored[i], expected);
    }
    EXPECT_TRUE(stored[1].held);
    EXPECT_EQ(stored[0].generation, 2147483649u) << "a generation past 2^31 stays positive";

    runTask(outbox.remove(record(1).id));
    runTask(outbox.removeEntry(record(4).id));
    // Removing an id that is not stored is no error.
    runTask(outbox.remove(QStringLiteral("missing")));
    const QList<OutboxRecord> left = runTask(outbox.entries());
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].id, record(2).id);
    EXPECT_EQ(left[1].id, record(3).id);
}

TEST_F(OutboxTest, AStoreOpenedWithAnotherKeyFails)
{
    runTask(open(m_key).put(record(1)));
    EXPECT_THROW(open(QByteArray(32, '\x22')), CoreError);
    // The failed attempt with the other key must leave the file readable with the right one.
    EXPECT_EQ(runTask(open(m_key).entries()).size(), 1);
}

/*
 * Runs the history store through the real bridge against a file in a temporary directory. The
 * fixture fixes the path and the usual key, so opening again within a test reaches the same file,
 * and runTask turns each asynchronous call into a plain result or exception. One test follows
 * entries from append to removal across a reopen, the other opens the store with unsuitable keys.
 */
#include "app/bridge/message_log.h"
#include "app/bridge/native_core_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class MessageLogTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    MessageLog open(const QByteArray &key) const { return runTask(openMessageLog(m_path, key)); }

    // Builds the same entry for the same arguments, so a test can compare what the store returns
    // with a freshly made one instead of keeping the originals.
    static LogEntry entry(const QString &groupId, std::uint64_t seq, bool decrypted = true)
    {
        LogEntry made;
        made.groupId = groupId;
        made.seq = seq;
        made.senderDeviceId = QStringLiteral("d%1").arg(seq);
        made.own = seq % 2 == 0;
        // Seq 1 gives 999 and seq 60 gives 59999, so times rise with seq.
        made.sentAt = -1 + std::int64_t(seq) * 1000;
        made.decrypted = decrypted;
        made.payload = QStringLiteral("{\"text\":\"привет %1\"}").arg(seq).toUtf8();
        return made;
    }

    QTemporaryDir m_dir;
    // Must stay below m_dir: members are initialised in declaration order, and this initialiser
    // calls it.
    const QString m_path = m_dir.filePath(QStringLiteral("history_u1.bin"));
    const QByteArray m_key = QByteArray(32, '\x11');
};

} // namespace

TEST_F(MessageLogTest, StoresReadsAndRemovesEntriesAndKeepsThemAcrossAReopen)
{
    const QString chat = QStringLiteral("g1");
    {
        const MessageLog log = open(m_key);
        EXPECT_EQ(runTask(log.openReport()), std::nullopt);
        for (std::uint64_t seq = 1; seq <= 60; ++seq)
            runTask(log.append(entry(chat, seq, seq != 4 && seq != 9)));
        // A second chat in the same file shows that queries and removal stay within one group id.
        runTask(log.append(entry(QStringLiteral("g2"), 5)));
        EXPECT_EQ(runTask(log.lastSeq(chat)), 60u);
        EXPECT_EQ(runTask(log.undecryptedSeqs(chat)), (QList<std::uint64_t>{4, 9}));
    }

    const MessageLog log = open(m_key);
    EXPECT_EQ(runTask(log.storedSeqs(chat)).size(), 60);
    // Of the newest two, the older comes first.
    EXPECT_EQ(runTask(log.latest(chat, 2)), (QList<LogEntry>{entry(chat, 59), entry(chat, 60)}));

    // Pages from the start, then on from the cursor, until every entry has come.
    const LogPage first = runTask(log.readSince(chat, QByteArray(), 0));
    ASSERT_FALSE(first.entries.isEmpty());
    EXPECT_EQ(first.entries.first(), entry(chat, 1));
    QList<LogEntry> all = first.entries;
    QByteArray cursor = first.cursor;
    // Ends because an empty page fails the assertion below, so every round adds entries.
    while (all.size() < 60) {
        const LogPage next = runTask(log.readSince(chat, cursor, std::uint64_t(all.size())));
        ASSERT_FALSE(next.entries.isEmpty());
        EXPECT_NE(next.continued, 0u);
        all += next.entries;
        cursor = next.cursor;
    }
    EXPECT_EQ(all.last(), entry(chat, 60));

    // Seq 99 was not stored, so two entries go and 60 - 2 = 58 remain for removeChat.
    EXPECT_EQ(runTask(log.removeSeqs(chat, {1, 2, 99})), 2u);
    EXPECT_EQ(runTask(log.removeChat(chat)), 58u);
    EXPECT_EQ(runTask(log.lastSeq(chat)), 0u);
    EXPECT_EQ(runTask(log.lastSeq(QStringLiteral("g2"))), 5u);
    EXPECT_THROW(runTask(log.latest(chat, -1)), CoreError);
}

TEST_F(MessageLogTest, AStoreOpenedWithAnotherKeyFailsInsteadOfReadingGarbage)
{
    {
        const MessageLog log = open(m_key);
        runTask(log.append(entry(QStringLiteral("g1"), 1)));
    }
    EXPECT_THROW(open(QByteArray(32, '\x12')), CoreError);
    EXPECT_EQ(runTask(open(m_key).lastSeq(QStringLiteral("g1"))), 1u) << "the store is untouched";
    EXPECT_THROW(open(QByteArray(16, '\x11')), CoreError) << "a key is 32 bytes";
}

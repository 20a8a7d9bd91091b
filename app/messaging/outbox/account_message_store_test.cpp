/*
 * Exercises one account's message store against real files: the key in its secure slot, the
 * history file, the chats folder and the outbox file. The fixture gives its tests one set of app
 * folders and one secure storage, and the holders made by store() share them, so a second holder
 * stands for the same account opened again. A test writes through one holder and reads back
 * through that one or another, often changing the slot or the files in between. runTask drives
 * each coroutine to its end, so the steps take effect in the order written. The last test needs no
 * files and checks only how a stored outbox record becomes an entry.
 */
#include "app/messaging/outbox/account_message_store.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/app_exceptions.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <limits>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::thrown;

namespace {

class AccountMessageStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }
    // TearDown runs before the fixture's members are destroyed, so the slot can still reach
    // m_storage here.
    void TearDown() override { runTask(slot().remove()); }

    // The account id carries characters that file names replace.
    AccountMessageStore store() const { return AccountMessageStore(kAccount, m_storage); }
    // The account and the slot name must be the ones the store itself uses, because the tests
    // read, replace and remove the store's key through this slot.
    SecureKeySlot slot() const { return SecureKeySlot(kAccount, QStringLiteral("message_log"), m_storage); }

    static OutboxEntry outboxEntry(int n, const QString &groupId = QStringLiteral("g1"))
    {
        OutboxEntry entry;
        // n is written in hex and padded to 32 digits, so n = 1 gives thirty-one zeros and a 1,
        // and different n give different ids.
        entry.id = QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
        entry.groupId = groupId;
        entry.epoch = 7;
        // Above 2'147'483'647, so a signed 32-bit step anywhere on the way to disk and back would
        // change it.
        entry.generation = 3'000'000'000;
        // Carries microseconds on purpose: the stored record keeps milliseconds only, so an entry
        // read back differs from this one in its time.
        entry.created = Micros(std::chrono::microseconds(1'700'000'000'123'456 + n));
        entry.payload.text = QStringLiteral("черновик %1").arg(n);
        entry.ciphertext = QByteArray(24, char(n));
        return entry;
    }

    static Message message(const QString &groupId, qint64 seq, bool decrypted = true)
    {
        Message made;
        made.groupId = groupId;
        made.seq = seq;
        made.senderDeviceId = QStringLiteral("d1");
        // Even seqs are own messages, so a run of seqs mixes both kinds; seq 4 is own and seq 3 is
        // not.
        made.own = seq % 2 == 0;
        made.time = fromMillis(1'700'000'000'000 + seq);
        made.payload.text = QStringLiteral("сообщение %1").arg(seq);
        made.decrypted = decrypted;
        return made;
    }

    // Both ends are included, and from greater than to gives an empty list.
    static QList<Message> messages(const QString &groupId, qint64 from, qint64 to)
    {
        QList<Message> made;
        for (qint64 seq = from; seq <= to; ++seq)
            made.append(message(groupId, seq));
        return made;
    }

    static QList<qint64> seqsOf(const QList<Message> &list)
    {
        QList<qint64> seqs;
        for (const Message &each : list)
            seqs.append(each.seq);
        return seqs;
    }

    static QList<qint64> range(qint64 from, qint64 to)
    {
        QList<qint64> seqs;
        for (qint64 seq = from; seq <= to; ++seq)
            seqs.append(seq);
        return seqs;
    }

    // A file that can't be opened reads as empty bytes, so a comparison with non-empty contents
    // fails for a missing file too.
    static QByteArray contentsOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    inline static const QString kAccount = QStringLiteral("user:1");
    kiveta::testing::TempAppFolders m_folders;
    const SecureStorage m_storage = kiveta::testing::freshSecureStorage();
};

// QCoro tasks start running when they are called, so the second open is requested before the first
// has been awaited. The store is taken by reference and must outlive the task, which holds here
// because the caller waits for the result.
QCoro::Task<std::pair<std::shared_ptr<const Outbox>, std::shared_ptr<const Outbox>>>
openTwiceAtOnce(const AccountMessageStore &store)
{
    auto first = store.openOutbox();
    auto second = store.openOutbox();
    std::pair<std::shared_ptr<const Outbox>, std::shared_ptr<const Outbox>> opened;
    opened.first = co_await std::move(first);
    opened.second = co_await std::move(second);
    co_return opened;
}

} // namespace

TEST_F(AccountMessageStoreTest, FirstUseMakesTheKeyAndBothFilesWhichKeepTheirEntriesAcrossAReopen)
{
    const QString support = m_folders.supportFolder();
    {
        // The enclosing block ends this holder's life before the reopen, so the later checks can't
        // lean on anything kept inside it.
        const AccountMessageStore first = store();
        // The colon of user:1 becomes an underscore in all three names.
        EXPECT_EQ(first.historyPath(), QDir(support).filePath(QStringLiteral("history_user_1.bin")));
        EXPECT_EQ(first.outboxPath(), QDir(support).filePath(QStringLiteral("outbox_user_1.bin")));
        EXPECT_EQ(first.chatsDir(), QDir(support).filePath(QStringLiteral("history_user_1.chats")));

        // Two first calls at once share one opening, so one key is made and one file opened.
        const auto [one, two] = runTask(openTwiceAtOnce(first));
        EXPECT_EQ(one, two);
        EXPECT_EQ(runTask(first.openHistory()), runTask(first.openHistory()));
        EXPECT_TRUE(runTask(slot().read()).has_value());
        EXPECT_EQ(first.logReport(), std::nullopt);

        OutboxEntry held = outboxEntry(1);
        // Set only to show that the flag is not carried into the stored record; the reopened entry
        // reads as not held.
        held.held = true;
        runTask(first.appendOutbox(held));
        QList<OutboxEntry> more{outboxEntry(2, QStringLiteral("g2")), outboxEntry(3)};
        runTask(first.appendOutboxEntries(more));
        runTask(first.appendHistoryPage(messages(QStringLiteral("g1"), 1, 3)));
        // The one message stored undecrypted, which undecryptedSeqs must later single out from
        // seqs 1 to 4.
        runTask(first.appendHistory(message(QStringLiteral("g1"), 4, false)));
        runTask(first.appendHistory(message(QStringLiteral("g2"), 9)));
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(support).filePath(QStringLiteral("history_user_1.bin"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(support).filePath(QStringLiteral("outbox_user_1.bin"))));

    const AccountMessageStore reopened = store();
    // The native record is written with no refusals and not held; the time keeps its
    // milliseconds.
    const QList<OutboxRecord> records = runTask(runTask(reopened.openOutbox())->entries());
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].refusals, 0u);
    EXPECT_FALSE(records[0].held);
    // Entry 1 was created at 1'700'000'000'123'457 microseconds; the last three digits are
    // dropped, not rounded into the result.
    EXPECT_EQ(records[0].createdAt, 1'700'000'000'123);
    EXPECT_EQ(records[0].generation, 3'000'000'000u);

    const QList<OutboxEntry> entries = runTask(reopened.outboxEntries());
    ASSERT_EQ(entries.size(), 3);
    OutboxEntry expected = outboxEntry(1);
    // The time and the held flag are the two fields that differ from what was written: the time is
    // cut to milliseconds here, and outboxEntry leaves held unset.
    expected.created = fromMillis(1'700'000'000'123);
    EXPECT_EQ(entries[0], expected);
    EXPECT_EQ(entries[1].id, outboxEntry(2).id);
    EXPECT_EQ(entries[2].id, outboxEntry(3).id);
    const QList<OutboxEntry> ofG2 = runTask(reopened.outboxEntries(QStringLiteral("g2")));
    ASSERT_EQ(ofG2.size(), 1);
    EXPECT_EQ(ofG2[0].id, outboxEntry(2).id);

    EXPECT_EQ(runTask(reopened.lastSeq(QStringLiteral("g1"))), 4);
    // A chat with no history answers 0 and does not fail.
    EXPECT_EQ(runTask(reopened.lastSeq(QStringLiteral("none"))), 0);
    EXPECT_EQ(runTask(reopened.storedSeqs(QStringLiteral("g1"))), range(1, 4));
    EXPECT_EQ(runTask(reopened.undecryptedSeqs(QStringLiteral("g1"))), QList<qint64>{4});
    // The limit counts from the newest message, but the result is oldest first: 3, then 4.
    const QList<Message> newest = runTask(reopened.latest(QStringLiteral("g1"), 2));
    ASSERT_EQ(newest.size(), 2);
    EXPECT_EQ(newest[0], message(QStringLiteral("g1"), 3));
    EXPECT_EQ(newest[1], message(QStringLiteral("g1"), 4, false));

    // The count returned includes this refusal: the record was stored with 0, so the first call
    // gives 1.
    EXPECT_EQ(runTask(reopened.countRefusal(outboxEntry(3).id)), 1u);
    runTask(reopened.removeOutboxEntry(outboxEntry(1).id));
    // Removing and dropping both take the entry out of the listing, so of entries 1, 2 and 3 only
    // 2 is left.
    runTask(reopened.dropOutboxEntry(outboxEntry(3).id));
    const QList<OutboxEntry> left = runTask(reopened.outboxEntries());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, outboxEntry(2).id);
}

TEST_F(AccountMessageStoreTest, AnotherKeyInTheSlotFailsWithTheCoreErrorAndLeavesTheFiles)
{
    const AccountMessageStore first = store();
    runTask(first.appendOutbox(outboxEntry(1)));
    runTask(first.appendHistory(message(QStringLiteral("g1"), 1)));
    // Copied before the slot is overwritten, so that it can be put back below. The earlier appends
    // made the key, so the optional holds a value.
    const QByteArray key = *runTask(slot().read());

    runTask(slot().write(QByteArray(32, '\x5a')));
    // A new holder is needed, since the first one has already opened both stores with the right
    // key.
    const AccountMessageStore wrong = store();
    EXPECT_THROW(runTask(wrong.openHistory()), CoreError);
    EXPECT_THROW(runTask(wrong.openOutbox()), CoreError);

    // The failed opens were not kept: with the right key back the same holder opens both.
    runTask(slot().write(key));
    // Finding seq 1 also shows that the failed opens neither replaced nor emptied the files.
    EXPECT_EQ(runTask(wrong.lastSeq(QStringLiteral("g1"))), 1);
    EXPECT_EQ(runTask(wrong.outboxEntries()).size(), 1);
}

TEST_F(AccountMessageStoreTest, AMissingKeyWithAnyStoreDataOnDiskIsUnrecoverableAndTouchesNothing)
{
    // Pairs a label for the failure trace with the method that gives the path to occupy, so the
    // three cases can share one body.
    struct Case
    {
        const char *name;
        QString (AccountMessageStore::*path)() const;
    };
    const Case cases[] = {
        {"history file", &AccountMessageStore::historyPath},
        {"chats folder", &AccountMessageStore::chatsDir},
        // Without this check a new key would be made and the old outbox could never be read.
        {"outbox file", &AccountMessageStore::outboxPath},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Each round gets its own folders, so the item it creates is the only store data present
        // and the reported path can't come from an earlier round.
        kiveta::testing::TempAppFolders folders;
        const AccountMessageStore fresh = store();
        const QString path = (fresh.*each.path)();
        // The chats path is a folder, so its mere existence has to count; the other two are files
        // with some bytes in them.
        if (each.path == &AccountMessageStore::chatsDir) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("sealed by a key that is gone");
        }

        // The outbox is the store being opened in all three cases, so leftover history data blocks
        // it as well, and the failure names the item that was found.
        const auto failure = thrown<MessageHistoryUnrecoverable>(fresh.openOutbox());
        EXPECT_EQ(failure.path, path);
        EXPECT_EQ(runTask(slot().read()), std::nullopt) << "no key was made";
        if (each.path != &AccountMessageStore::chatsDir) {
            EXPECT_EQ(contentsOf(path), QByteArrayLiteral("sealed by a key that is gone"));
        }
    }
}

TEST_F(AccountMessageStoreTest, AKeyLostAfterTheHistoryOpenedLeavesTheOutboxUnrecoverable)
{
    const AccountMessageStore opened = store();
    runTask(opened.openHistory());
    runTask(slot().remove());
    // An open history does not help the outbox once the slot is empty: the open fails, and the
    // failure names the outbox path and not the history file.
    const auto failure = thrown<MessageHistoryUnrecoverable>(opened.openOutbox());
    EXPECT_EQ(failure.path, opened.outboxPath());
}

TEST_F(AccountMessageStoreTest, ReadingAChatReadsEveryPageAndStartsOverWhenTheHistoryChanged)
{
    const AccountMessageStore history = store();
    const QString a = QStringLiteral("a");
    // Far more than one native page.
    runTask(history.appendHistoryPage(messages(a, 1, 170)));
    for (const QString &chat : {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
        runTask(history.appendHistoryPage(messages(chat, 1, 5)));

    // readPage gives the whole chat in seq order, here all 170 messages, however many native pages
    // that takes.
    EXPECT_EQ(seqsOf(runTask(history.readPage(a))), range(1, 170)) << "the latest messages too";
    runTask(history.appendHistoryPage(messages(a, 171, 175)));
    EXPECT_EQ(seqsOf(runTask(history.readPage(a))), range(1, 175)) << "what came since follows on";

    // A removal changes what earlier pages held: the next read replaces the cached messages.
    EXPECT_EQ(runTask(history.deleteMessages(a, {1, 2, 999})), 2);
    EXPECT_EQ(runTask(history.deleteMessages(a, {})), 0);
    EXPECT_EQ(seqsOf(runTask(history.readPage(a))), range(3, 175));

    // Three other chats push the first one out of the cache: it is read from the start again.
    for (const QString &chat : {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
        EXPECT_EQ(seqsOf(runTask(history.readPage(chat))), range(1, 5));
    EXPECT_EQ(seqsOf(runTask(history.readPage(a))), range(3, 175));
    EXPECT_EQ(seqsOf(runTask(history.readPage(QStringLiteral("d")))), range(1, 5))
        << "a chat still cached is not repeated";

    // Returns how many messages the chat still had; reading the removed chat afterwards gives an
    // empty list and no error.
    EXPECT_EQ(runTask(history.removeChat(QStringLiteral("b"))), 5);
    EXPECT_TRUE(runTask(history.readPage(QStringLiteral("b"))).isEmpty());
}

TEST_F(AccountMessageStoreTest, WipeDeletesTheFilesAndTheKeyAndALaterOpenStartsAfresh)
{
    const AccountMessageStore account = store();
    runTask(account.appendOutbox(outboxEntry(1)));
    runTask(account.appendHistory(message(QStringLiteral("g1"), 1)));
    // A nested folder makes the chats folder non-empty, so the wipe has to delete it with its
    // contents.
    ASSERT_TRUE(QDir().mkpath(account.chatsDir() + QStringLiteral("/inner")));
    const QByteArray oldKey = *runTask(slot().read());

    runTask(account.wipe());
    EXPECT_FALSE(QFileInfo::exists(account.historyPath()));
    EXPECT_FALSE(QFileInfo::exists(account.outboxPath()));
    EXPECT_FALSE(QFileInfo::exists(account.chatsDir()));
    EXPECT_EQ(runTask(slot().read()), std::nullopt);

    // The same holder is used after the wipe, so a last seq of 0 and an empty outbox show that it
    // serves nothing from the stores it had open before.
    EXPECT_EQ(runTask(account.lastSeq(QStringLiteral("g1"))), 0);
    EXPECT_TRUE(runTask(account.outboxEntries()).isEmpty());
    EXPECT_NE(runTask(slot().read()), oldKey);
}

TEST(OutboxRecordMappingTest, ReadsSaturateTheEpochAndRefuseTimesBeyondTheDateRange)
{
    OutboxRecord record;
    record.id = QStringLiteral("e1");
    // The largest unsigned value does not fit qint64; it must come back as the largest signed one,
    // where a plain conversion would give -1.
    record.epoch = std::numeric_limits<std::uint64_t>::max();
    // The last millisecond value accepted. In microseconds it is 8.64e18, still below the qint64
    // limit of about 9.22e18.
    record.createdAt = 8'640'000'000'000'000;
    record.held = true;
    const OutboxEntry entry = outboxEntryOf(record);
    EXPECT_EQ(entry.epoch, std::numeric_limits<qint64>::max());
    EXPECT_EQ(toMillis(entry.created), 8'640'000'000'000'000);
    EXPECT_TRUE(entry.held);

    // One millisecond past the limit on either side must throw and not be clamped as the epoch is.
    for (const qint64 outside : {8'640'000'000'000'001LL, -8'640'000'000'000'001LL}) {
        record.createdAt = outside;
        EXPECT_THROW(outboxEntryOf(record), FormatException) << outside;
    }
}

// The sync engine against a canned server and local MLS groups: the posted bodies, what every
// answer makes of an outbox entry, flushes, restarts over the same store files and the group
// queue; fetched pages, their authors, gaps, own messages and waits for commits.

#include "app/messaging/sync/sync_engine.h"

#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/core/crash_log.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/model/message_body.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/temp_app_folders.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::CannedAnswer;
using kiveta::testing::CannedHttpServer;
using kiveta::testing::cannedSession;
using kiveta::testing::runTask;
using kiveta::testing::SignedInClient;

namespace {

const QString kGroup = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherGroup = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kDevice = QStringLiteral("d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0");
// The usual reply to an accepted post. The first test below compares the stored message's time
// with this receivedAt, so changing the timestamp here means changing it there too.
const QByteArray kAccepted = R"({"seq":1,"receivedAt":"2026-12-31T09:00:00.000Z"})";

nlohmann::json bodyOf(const kiveta::testing::CannedRequest &request)
{
    return nlohmann::json::parse(request.body.toStdString());
}

MessagePayload textPayload(const QString &text)
{
    MessagePayload payload;
    payload.text = text;
    return payload;
}

// Suspends before it logs, so anything a queue lets past it shows up earlier in the log. The log
// is held by reference across the suspension and must outlive the task.
QCoro::Task<int> slowFailure(QStringList &log)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    log.append(QStringLiteral("first"));
    throw std::runtime_error("failed");
}

// Logs without suspending first. A QCoro task runs as soon as it is created, so this line appears
// in the log the moment the queue starts the task.
QCoro::Task<int> quickTask(QStringList &log)
{
    log.append(QStringLiteral("second"));
    co_return 2;
}

// Keeps a group's queue occupied for 100 ms so that calls made meanwhile have to line up behind
// it.
QCoro::Task<int> holdQueue()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    co_return 0;
}

// Lets a test start a send without awaiting it and still see when it is over. The group and
// payload are taken by value so the coroutine frame owns them; the engine and the flag are
// references and must outlive the task. If send throws, the flag stays false and a test waiting
// for it fails.
QCoro::Task<void> sendThenFlag(SyncEngine &engine, GroupRecord group, MessagePayload payload,
                               bool &sent)
{
    co_await engine.send(std::move(group), std::move(payload));
    sent = true;
}

// Fixture for the sending side: a real MLS client and message store on temporary folders, with the
// HTTP server alone replaced by canned answers. Members are destroyed in reverse order of
// declaration, so the engine goes before the client, server, MLS state and store it works with,
// and the MLS client goes before its folder.
class SyncEngineSendTest : public ::testing::Test
{
protected:
    SyncEngineSendTest()
    {
        kiveta::testing::startNativeCoreOnce();
        m_mls.emplace(runTask(openMlsClient(QByteArray(16, 'a'),
                                            m_mlsDir.filePath(QStringLiteral("mls_state.bin")),
                                            QByteArray(32, '\x31'))));
        // Both groups are created by this one client and stay at epoch 0 until a test moves one
        // on, which is why the tests can name epochs as plain numbers.
        group = groupRecord(kGroup);
        other = groupRecord(kOtherGroup);
        m_client = std::make_unique<SignedInClient>(server.baseUrl(), QDir(m_folders.root()),
                                                    cannedSession());
        engine = makeEngine();
    }

    ~SyncEngineSendTest() override
    {
        // The engine has to be gone before the message log's key is removed, so that no engine is
        // still working with the store at that point.
        engine.reset();
        runTask(SecureKeySlot(kAccount, QStringLiteral("message_log"), m_storage).remove());
    }

    // The id is the one used in server paths and as the history key, while mlsGroupId names the
    // group inside the local MLS state. The two are unrelated, and a record needs both.
    GroupRecord groupRecord(const QString &id)
    {
        GroupRecord made;
        made.id = id;
        made.mlsGroupId = runTask(m_mls->createGroup());
        return made;
    }

    // Builds an engine with no memory of earlier ones: it shares just the MLS client, the HTTP
    // client and the store. Calling it again therefore stands for a restart of the app. It needs
    // m_mls and m_client to be set, hence its place at the end of the constructor.
    std::unique_ptr<SyncEngine> makeEngine()
    {
        // Sending does not need to judge other authors here, so the identity store and signature
        // verifier stay empty. The two callbacks are filled in below because they capture the
        // fixture.
        SyncEngineSetup setup{
            .trustedIdentities = nullptr,
            .signatureVerifier = {},
            .runWithPendingCommits = {},
            .getGroup = {},
            .mlsClient = &*m_mls,
            .messagesApi = MessagesApi(m_client->client()),
            .messageStore = store(),
            .ownDeviceId = kDevice,
            .ownUserId = QStringLiteral("u1"),
        };
        // The lambda is not a coroutine itself; it passes a copy of the record to one. The record
        // then lives in that coroutine's frame, and the returned task does not depend on the
        // closure. An id other than kGroup yields the other group.
        setup.getGroup = [this](QString id) -> QCoro::Task<GroupRecord> {
            return knownGroup(id == kGroup ? group : other);
        };
        // Stands in for fetching and applying commits: it counts the call, ignores the commit task
        // and, when commitOnDrain is set, moves the epoch of kGroup's group whatever record was
        // passed. Otherwise it reports 0, and the epoch stays where it was.
        setup.runWithPendingCommits = [this](GroupRecord, SyncEngineSetup::CommitTask) {
            ++drains;
            return commitOnDrain ? moveEpoch(group) : noCommits();
        };
        return std::make_unique<SyncEngine>(std::move(setup));
    }

    static QCoro::Task<GroupRecord> knownGroup(GroupRecord record) { co_return record; }
    static QCoro::Task<qint64> noCommits() { co_return 0; }

    // Another epoch of the group, as a commit of another member would bring.
    QCoro::Task<qint64> moveEpoch(GroupRecord record)
    {
        const CommitResult commit = co_await m_mls->selfUpdateCommit(record.mlsGroupId);
        // Creating the commit leaves it pending; merging is what takes the local group to its next
        // epoch. An entry encrypted before this call belongs to epoch n, one encrypted after it to
        // n + 1.
        co_await m_mls->mergePendingCommit(record.mlsGroupId);
        co_return qint64(commit.epoch);
    }

    // One store for the test and the engines, as the session has: two stores opening the same
    // files for the first time would each make a key.
    AccountMessageStore store() const { return m_store; }

    // Encrypts for the group's current epoch and writes the entry to the outbox, but posts
    // nothing. That is the state a crash or a lost connection leaves behind, and it lets a test
    // choose between sendEntry and a flush.
    OutboxEntry queued(const GroupRecord &target, const MessagePayload &payload)
    {
        const OutboxEntry entry = runTask(engine->prepareOutgoing(target, payload));
        runTask(store().appendOutbox(entry));
        return entry;
    }

    // Two tasks run here: the inner one opens the outbox, the outer one reads its records. Records
    // carry the refusal count and the held mark next to the entry.
    QList<OutboxRecord> outbox() const { return runTask(runTask(store().openOutbox())->entries()); }
    QList<Message> history(const QString &id = kGroup) const { return runTask(store().readPage(id)); }
    // Counts posts to any group, so tests compare it with an earlier value or rely on a fresh
    // server.
    int posts() const { return server.count("POST", QStringLiteral("/groups/")); }

    // Without keep the answer serves one post and answers are used in the order they were added;
    // with keep it goes on answering later posts too.
    void answerPost(int status, QByteArray body = {}, bool keep = false)
    {
        server.answer({"POST", QStringLiteral("/groups/"), status, std::move(body)}, keep);
    }

    inline static const QString kAccount = QStringLiteral("sync-user");
    kiveta::testing::TempAppFolders m_folders;
    QTemporaryDir m_mlsDir;
    const SecureStorage m_storage = kiveta::testing::freshSecureStorage();
    // Built from m_storage, which therefore has to be declared first.
    const AccountMessageStore m_store{kAccount, m_storage};
    std::optional<MlsClient> m_mls;
    CannedHttpServer server;
    std::unique_ptr<SignedInClient> m_client;
    GroupRecord group;
    GroupRecord other;
    int drains = 0;
    bool commitOnDrain = false;
    std::unique_ptr<SyncEngine> engine;
};

} // namespace

TEST_F(SyncEngineSendTest, SentMessagesAreStoredAsOwnWithTheServersSeqAndLeaveTheOutbox)
{
    MessagePayload reaction;
    reaction.reaction = ReactionPayload{3, QStringLiteral("👍"), false};
    MessagePayload withFile = textPayload(QStringLiteral("фото"));
    AttachmentRecord file;
    file.storageKey = QStringLiteral("key1");
    withFile.files = {file};

    struct Case
    {
        const char *name;
        MessagePayload payload;
        // Whether the body should carry the "silent" key at all; the check is for the key's
        // presence and not its value. The reaction expects it although its payload does not set
        // the service flag.
        bool silent;
        bool attachments;
    };
    const Case cases[] = {
        {"plain text", textPayload(QStringLiteral("привет")), false, false},
        {"reaction without the service flag", reaction, true, false},
        {"a file", withFile, false, true},
    };
    for (const Case &c : cases) {
        answerPost(201, kAccepted);
        bool queuedFirst = false;
        const int before = posts();
        // The callback runs once the entry is queued and before the post goes out. Comparing the
        // post count inside it pins that order: if the post came first, the count would already be
        // one higher.
        runTask(engine->send(group, c.payload, [&] { queuedFirst = posts() == before; }));
        EXPECT_TRUE(queuedFirst) << c.name;
        const nlohmann::json body = bodyOf(server.requests().last());
        EXPECT_EQ(body.contains("silent"), c.silent) << c.name;
        EXPECT_EQ(body.contains("attachments"), c.attachments) << c.name;
        if (c.attachments) {
            // The body lists the storage keys of the files, not the file records, which travel
            // inside the encrypted payload.
            EXPECT_EQ(body["attachments"], nlohmann::json::array({"key1"})) << c.name;
        }
        EXPECT_EQ(body["epoch"], 0) << c.name;
        EXPECT_TRUE(outbox().isEmpty()) << c.name;
    }
    EXPECT_EQ(server.requests().last().path, QStringLiteral("/groups/") + kGroup + "/messages");
    const QList<Message> stored = history();
    // All three sends were answered with seq 1, and the history keeps one message per seq. What
    // remains is the last one stored, so the payload compared below is the one with the file.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].seq, 1);
    EXPECT_TRUE(stored[0].own);
    EXPECT_EQ(stored[0].senderDeviceId, kDevice);
    // The time comes from the server's receivedAt and not from the clock of this device.
    EXPECT_EQ(stored[0].time, *parseIso(QStringLiteral("2026-12-31T09:00:00.000Z")));
    EXPECT_EQ(stored[0].payload, withFile);
}

// Each row queues a fresh entry, gives one answer and checks four results: the returned state,
// whether the entry stays in the outbox, how many refusals were counted on it, and whether a
// message reached the history.
TEST_F(SyncEngineSendTest, EveryAnswerDecidesWhatTheEntryBecomes)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        bool drop;
        // The epoch the entry claims when it is sent. The group itself stays at 0, so 9 against
        // the server's 7 gives an entry from an epoch the server does not have, which is dropped,
        // while 0 against 5 gives one that has fallen behind, which waits.
        qint64 entryEpoch;
        DeliveryState outcome;
        bool kept;
        // Waiting and being counted are separate. A 503 leaves the entry waiting with one refusal;
        // an empty 201 or a dropped connection leaves it waiting with none, since neither is a
        // refusal by the server.
        std::uint32_t refusals;
        std::optional<qint64> storedSeq;
    };
    const Case cases[] = {
        {"epoch ahead of the server's", 409, R"({"currentEpoch":7})", false, 9, DeliveryState::refused, false, 0, {}},
        {"generation taken", 409, R"({"collision":true})", false, 0, DeliveryState::taken, false, 0, {}},
        // Behind the server with no commit to catch up on: it waits, and nothing is counted.
        {"epoch behind the server's", 409, R"({"currentEpoch":5})", false, 0, DeliveryState::waiting, true, 0, {}},
        {"accepted before, seq named", 409, R"({"seq":1})", false, 0, DeliveryState::done, false, 0, 1},
        {"accepted before, no seq", 409, "", false, 0, DeliveryState::waiting, true, 1, {}},
        {"accepted before, body not an object", 409, "[1]", false, 0, DeliveryState::waiting, true, 1, {}},
        {"refused for good", 400, R"({"message":"bad"})", false, 0, DeliveryState::refused, false, 0, {}},
        {"unauthorised", 401, R"({"message":"no"})", false, 0, DeliveryState::waiting, true, 1, {}},
        {"time-out", 408, "", false, 0, DeliveryState::waiting, true, 1, {}},
        {"rate limited", 429, "", false, 0, DeliveryState::waiting, true, 1, {}},
        {"server error", 503, "", false, 0, DeliveryState::waiting, true, 1, {}},
        {"empty success body", 201, "", false, 0, DeliveryState::waiting, true, 0, {}},
        // Last: the client may try a dropped POST again, so this answer stays.
        {"no reply", 0, "", true, 0, DeliveryState::waiting, true, 0, {}},
    };
    for (const Case &c : cases) {
        OutboxEntry entry = queued(group, textPayload(QString::fromLatin1(c.name)));
        if (c.entryEpoch != entry.epoch) {
            entry.epoch = c.entryEpoch;
            // Written again under the same id, so the stored entry and the one passed to sendEntry
            // agree on the epoch.
            runTask(store().appendOutbox(entry));
        }
        CannedAnswer answer{"POST", QStringLiteral("/groups/"), c.status, c.body};
        answer.dropConnection = c.drop;
        server.answer(answer, c.drop);
        // History is not cleared between rows, so the check is on growth: by one for the row that
        // names a seq, by nothing for the others.
        const qsizetype storedBefore = history().size();
        EXPECT_EQ(runTask(engine->sendEntry(entry)), c.outcome) << c.name;

        const QList<OutboxRecord> left = outbox();
        EXPECT_EQ(left.size(), c.kept ? 1 : 0) << c.name;
        if (!left.isEmpty()) {
            EXPECT_EQ(left[0].refusals, c.refusals) << c.name;
            EXPECT_FALSE(left[0].held) << c.name;
            // A row that keeps its entry would otherwise leave it for the next one, whose expected
            // outbox size is 0 or 1.
            runTask(store().dropOutboxEntry(entry.id));
        }
        const QList<Message> stored = history();
        EXPECT_EQ(stored.size(), storedBefore + (c.storedSeq ? 1 : 0)) << c.name;
        if (c.storedSeq && !stored.isEmpty()) {
            EXPECT_EQ(stored.last().seq, *c.storedSeq) << c.name;
            // The 409 names a seq but no receipt time, so the message takes the time its entry was
            // created. The expected value goes through milliseconds and back to lose the same
            // precision.
            EXPECT_EQ(stored.last().time, fromMillis(toMillis(entry.created))) << c.name;
        }
    }
    // Of the thirteen rows, just the one behind the server's epoch asks for commits. A taken
    // generation or an epoch ahead of the server's must not, because new commits would not help
    // there.
    EXPECT_EQ(drains, 1);
    EXPECT_TRUE(engine->goneGroups().isEmpty());
}

TEST_F(SyncEngineSendTest, AGoneGroupIsAnnouncedOnceAndItsEntriesDropped)
{
    QStringList announced;
    QObject::connect(&engine->events(), &SyncEngineEvents::groupGone,
                     [&](const QString &id) { announced.append(id); });
    // The answer is kept, so both entries would meet the same 404. Both must end as refused and
    // leave the outbox, yet the signal may fire just once for the group.
    answerPost(404, R"({"message":"group not found"})", true);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(runTask(engine->sendEntry(queued(group, textPayload("x")))),
                  DeliveryState::refused);
    EXPECT_EQ(announced, QStringList{kGroup});
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(SyncEngineSendTest, TransientRefusalsHoldTheEntryForTheUsersRetryInsteadOfDroppingIt)
{
    const OutboxEntry entry = queued(group, textPayload(QStringLiteral("не потеряется")));
    answerPost(500, R"({"message":"down"})", true);
    // The tenth refusal still returns waiting; what changes is the held mark on the record.
    // Reading the outbox afterwards is therefore the way to tell a held entry from one that will
    // be tried again by itself.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(runTask(engine->sendEntry(entry)), DeliveryState::waiting);
    QList<OutboxRecord> left = outbox();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].held);
    EXPECT_EQ(left[0].refusals, 10u);
    const std::vector<CrashRecord> log = CrashLog().readAll();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().source, CrashSource::delivery);
    // The crash log entry carries both the last status and the total, 500 and 10 here.
    EXPECT_TRUE(log.back().error.contains(QStringLiteral("сообщение не ушло: отказ 500; отказов 10")));

    // messagesOf also shows what is still in the outbox. The held mark and the outbox id let a
    // screen offer a retry for exactly this entry.
    const QList<Message> pending = runTask(engine->messagesOf(kGroup));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_TRUE(pending[0].held);
    EXPECT_EQ(pending[0].outboxId, entry.id);

    const int before = posts();
    // A flush passes over held entries: it reports 0 sent and makes no request. Without this a
    // dead entry would be posted again on every flush.
    EXPECT_EQ(runTask(engine->flushAllOutboxes()), 0);
    EXPECT_EQ(posts(), before);

    // The first server keeps answering 500, so the retry gets a second server and a client over
    // the same folders.
    CannedHttpServer recovered;
    SignedInClient client(recovered.baseUrl(), QDir(m_folders.root()), Session{"t", "r", "u1", {}, {}});
    recovered.answer({"POST", QStringLiteral("/groups/"), 201, kAccepted});
    engine.reset();
    // The epoch matches and the post is accepted, so this path gets by without the group and
    // commit callbacks.
    SyncEngineSetup setup{.mlsClient = &*m_mls,
                          .messagesApi = MessagesApi(client.client()),
                          .messageStore = store(),
                          .ownDeviceId = kDevice,
                          .ownUserId = QStringLiteral("u1")};
    SyncEngine retrying(std::move(setup));
    const OutboxEntry held = runTask(store().outboxEntries()).first();
    // The second argument marks the user's own retry, which lets a held entry go out where the
    // flush above left it alone.
    EXPECT_EQ(runTask(retrying.sendEntry(held, true)), DeliveryState::done);
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(history().size(), 1);
}

TEST_F(SyncEngineSendTest, EntriesOfAnEpochTheGroupHasLeftAreEncryptedAgainAsNewEntries)
{
    // Encrypted at epoch 0. The group then moves to 1, so the flush has to catch up on commits
    // once, encrypt the text again and post it with epoch 1.
    const OutboxEntry old = queued(group, textPayload(QStringLiteral("написано офлайн")));
    runTask(moveEpoch(group));
    answerPost(201, kAccepted);
    EXPECT_EQ(runTask(engine->flushGroupQueued(kGroup)), 1);
    EXPECT_EQ(drains, 1);
    const nlohmann::json body = bodyOf(server.requests().last());
    EXPECT_EQ(body["epoch"], old.epoch + 1);
    // A new epoch number on the old bytes would not do, since the other members could not decrypt
    // them. The ciphertext itself has to differ.
    EXPECT_NE(body["ciphertext"], old.ciphertext.toBase64().toStdString());
    EXPECT_TRUE(outbox().isEmpty());
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history()[0].payload.text, QStringLiteral("написано офлайн"));

    // The server knows commits this device has not applied yet: they are drained, then the entry
    // goes out for the new epoch.
    commitOnDrain = true;
    // Encrypted at epoch 1, the group's present one. The first answer names epoch 2, the drain
    // moves the group there, and the same sendEntry call posts again with epoch 2 and is accepted
    // as seq 2.
    const OutboxEntry behind = queued(group, textPayload(QStringLiteral("вдогонку")));
    answerPost(409, R"({"currentEpoch":2})");
    server.answer({"POST", QStringLiteral("/groups/"), 201, R"({"seq":2})"});
    EXPECT_EQ(runTask(engine->sendEntry(behind)), DeliveryState::done);
    EXPECT_EQ(bodyOf(server.requests().last())["epoch"], behind.epoch + 1);
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(history().last().seq, 2);
}

TEST_F(SyncEngineSendTest, AnEntryIsPostedOnceEvenWhenAFlushMeetsItWhileItIsSent)
{
    // The slow answer leaves a window in which the entry is both in the outbox and on its way.
    server.answer({"POST", QStringLiteral("/groups/"), 201, kAccepted, 300});
    bool sent = false;
    auto sending = sendThenFlag(*engine, group, textPayload(QStringLiteral("один раз")), sent);
    // Waiting until the entry is in the outbox makes sure the flush really meets it; started
    // sooner, the flush could find nothing and prove nothing.
    ASSERT_TRUE(kiveta::testing::waitUntil([&] { return !outbox().isEmpty(); }));
    EXPECT_EQ(runTask(engine->flushAllOutboxes()), 0);
    ASSERT_TRUE(kiveta::testing::waitUntil([&] { return sent; }));
    EXPECT_EQ(runTask(engine->flushAllOutboxes()), 0);
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(history().size(), 1);

    // Removing or refusing an entry that is gone already changes nothing.
    const OutboxEntry gone = runTask(engine->prepareOutgoing(group, textPayload("x")));
    runTask(engine->markSent(gone, nowMicros(), 9));
    runTask(engine->recordSendFailure(gone, true, QStringLiteral("отказ 400")));
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(SyncEngineSendTest, SendsNotAwaitedPostInCallOrderEachAfterTheAnswerBeforeIt)
{
    // The first post's answer is slow; the later sends are encrypted and queued meanwhile, but
    // none of them reaches the server before that answer, whether it took the message or not.
    const auto seqBody = [](qint64 seq) { return "{\"seq\":" + QByteArray::number(seq) + '}'; };
    struct Case
    {
        const char *name;
        bool firstTaken;
    };
    const Case cases[] = {{"first taken", true}, {"first refused", false}};
    // Runs on through both rows because they share one history. The first row uses seqs 1 to 3; in
    // the second the refused message gets none, so its two others take 4 and 5, and five texts are
    // expected at the end.
    qint64 seq = 0;
    QStringList expected;
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QStringList texts{name + " 1", name + " 2", name + " 3"};
        if (c.firstTaken) {
            server.answer({"POST", QStringLiteral("/groups/"), 201, seqBody(++seq), 300});
            expected.append(texts[0]);
        } else {
            server.answer({"POST", QStringLiteral("/groups/"), 400, R"({"error":"bad"})", 300});
        }
        answerPost(201, seqBody(++seq));
        answerPost(201, seqBody(++seq));
        expected.append(texts.sliced(1));

        const int before = posts();
        const int answeredBefore = server.answered();
        bool sent[3] = {false, false, false};
        // The tasks start in call order and are not awaited. They hold references to the flags, so
        // the wait below must see all three finish before the array goes out of scope.
        auto first = sendThenFlag(*engine, group, textPayload(texts[0]), sent[0]);
        auto second = sendThenFlag(*engine, group, textPayload(texts[1]), sent[1]);
        auto third = sendThenFlag(*engine, group, textPayload(texts[2]), sent[2]);
        // A later post may go as soon as the first answer is out, while that answer is recorded.
        bool early = false;
        ASSERT_TRUE(kiveta::testing::waitUntil([&] {
            // Latched, because the overlap would be visible just for a moment: once the first
            // answer is out, a second post is allowed and a later poll could no longer tell that
            // it had come too soon.
            early = early || (server.answered() == answeredBefore && posts() - before > 1);
            return sent[0] && sent[1] && sent[2];
        })) << c.name;
        EXPECT_FALSE(early) << c.name;
        EXPECT_EQ(posts() - before, 3) << c.name;
        QStringList stored;
        for (const Message &message : history())
            stored.append(message.payload.text);
        EXPECT_EQ(stored, expected) << c.name;
        EXPECT_TRUE(outbox().isEmpty()) << c.name;
    }
}

TEST_F(SyncEngineSendTest, AnEntryWrittenBeforeTheProcessDiedIsSentOnceByTheNextEngine)
{
    const OutboxEntry first = queued(group, textPayload(QStringLiteral("до сбоя")));
    // Queued between the two entries of the first group. The flush is expected to send both
    // entries of that group first, and the answers below rely on it: seqs 1 and 2 for the first
    // group, then 1 for the other.
    queued(other, textPayload(QStringLiteral("другой чат")));
    const OutboxEntry third = queued(group, textPayload(QStringLiteral("после")));
    // The engine that wrote the entries is replaced before it sent any of them, so the new one has
    // nothing but the store to go by.
    engine = makeEngine();
    answerPost(201, R"({"seq":1})");
    answerPost(201, R"({"seq":2})");
    answerPost(201, R"({"seq":1})");
    EXPECT_EQ(runTask(engine->flushAllOutboxes()), 3);
    QStringList order;
    for (const auto &request : server.requests())
        order.append(QString::fromStdString(bodyOf(request)["ciphertext"].get<std::string>()));
    EXPECT_EQ(order.first(), QString::fromLatin1(first.ciphertext.toBase64()));
    EXPECT_EQ(order.at(1), QString::fromLatin1(third.ciphertext.toBase64()));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(history(kGroup).size(), 2);
    EXPECT_EQ(history(kOtherGroup).size(), 1);
    // A second restart checks that the sent entries are gone from the store as well as from the
    // memory of the engine that sent them; the post count stays at 3.
    engine = makeEngine();
    EXPECT_EQ(runTask(engine->flushAllOutboxes()), 0);
    EXPECT_EQ(posts(), 3);
}

TEST_F(SyncEngineSendTest, TasksOfOneGroupRunInTurnEvenAfterAFailureOthersDoNotWait)
{
    QStringList ran;
    std::function<QCoro::Task<int>()> failing = [&ran] { return slowFailure(ran); };
    std::function<QCoro::Task<int>()> second = [&ran] { return quickTask(ran); };
    std::function<QCoro::Task<int>()> elsewhere = second;
    auto a = engine->runInGroupQueue<int>(kGroup, failing);
    auto b = engine->runInGroupQueue<int>(kGroup, second);
    auto c = engine->runInGroupQueue<int>(kOtherGroup, elsewhere);
    // The first task is asleep, the second waits behind it, and the third belongs to another group
    // and has already run. The single line in the log is therefore from the third.
    EXPECT_EQ(ran, QStringList{QStringLiteral("second")});
    // The exception reaches the caller of the failing task and nobody else. The next task in the
    // queue still runs and returns 2, which gives the final order: other group, failure, second.
    EXPECT_THROW(runTask(std::move(a)), std::runtime_error);
    EXPECT_EQ(runTask(std::move(b)), 2);
    EXPECT_EQ(runTask(std::move(c)), 2);
    EXPECT_EQ(ran, (QStringList{"second", "first", "second"}));
}

namespace {

const QString kAnnaDevice = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kBorisDevice = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kCarolDevice = QStringLiteral("cccccccccccccccccccccccccccccccc");
const char *const kReceived = "2026-12-31T09:00:00.000Z";

// One message as the server lists it. The device and user are the server's claim and may differ
// from who sealed the message, which is what the author test plays on.
struct Listed
{
    qint64 seq;
    QString device;
    QString user;
    EncryptedMessage sealed;
    bool deleted = false;
};

// A deleted message goes out with an empty ciphertext and a deletedAt time; the others have null
// there. Epoch and generation are listed in both cases.
QByteArray listJson(const QList<Listed> &messages)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Listed &m : messages)
        list.push_back({{"seq", m.seq},
                        {"senderDeviceId", m.device.toStdString()},
                        {"senderUserId", m.user.toStdString()},
                        {"epoch", m.sealed.epoch},
                        {"generation", m.sealed.generation},
                        {"ciphertext", m.deleted ? "" : m.sealed.ciphertext.toBase64().toStdString()},
                        {"receivedAt", kReceived},
                        {"deletedAt", m.deleted ? nlohmann::json(kReceived) : nlohmann::json()},
                        {"silent", false}});
    return QByteArray::fromStdString(list.dump());
}

// Boris's engine over a group of three devices whose MLS states live in this process.
class SyncEngineFetchTest : public ::testing::Test
{
protected:
    SyncEngineFetchTest()
    {
        kiveta::testing::startNativeCoreOnce();
        anna.emplace(open('A'));
        boris.emplace(open('B'));
        carol.emplace(open('C'));
        group.id = kGroup;
        group.mlsGroupId = runTask(anna->createGroup());
        const QList<KeyPackageInput> joining{
            {runTask(boris->newKeyPackage()), runTask(boris->signaturePublicKey())},
            {runTask(carol->newKeyPackage()), runTask(carol->signaturePublicKey())}};
        // One commit adds both devices and one welcome serves both. Anna has to merge her own
        // commit before she seals anything, so that all three are at epoch 1, where these tests
        // start.
        const NewMembersCommit added = runTask(anna->commitAdd(group.mlsGroupId, joining, {}));
        runTask(anna->mergePendingCommit(group.mlsGroupId));
        runTask(boris->joinFromWelcome(added.welcome));
        runTask(carol->joinFromWelcome(added.welcome));
        // The records carry the signature keys but no proof of identity, so whether an author is
        // accepted depends on what the identity store already knows about the account.
        group.members = {member(kAnnaDevice, "ua", *anna), member(kBorisDevice, "ub", *boris),
                         member(kCarolDevice, "uc", *carol)};

        Session session{"token", "refresh", "ub", {}, {}};
        client = std::make_unique<SignedInClient>(server.baseUrl(), QDir(folders.root()), session);
        identities.emplace(client->preferences(), QStringLiteral("ub"));
        // Carol's account is known, so a leaf of hers that nothing vouches for is refused.
        runTask(identities->remember(QStringLiteral("uc"), kCarolDevice, std::nullopt, 1,
                                     QByteArray(32, 'k')));
        // Commits reach this engine through the CommitFeed each test passes in, so the callback
        // that would fetch them stays empty.
        SyncEngineSetup setup{
            .trustedIdentities = &*identities,
            .signatureVerifier = verifySignature,
            .runWithPendingCommits = {},
            .getGroup = {},
            .mlsClient = &*boris,
            .messagesApi = MessagesApi(client->client()),
            .messageStore = store,
            .ownDeviceId = kBorisDevice,
            .ownUserId = QStringLiteral("ub"),
        };
        setup.getGroup = [this](QString) { return sameGroup(group); };
        engine = std::make_unique<SyncEngine>(std::move(setup));
    }

    ~SyncEngineFetchTest() override
    {
        engine.reset();
        runTask(SecureKeySlot(kAccount, QStringLiteral("message_log"), storage).remove());
    }

    static QCoro::Task<GroupRecord> sameGroup(GroupRecord record) { co_return record; }

    // The seed sets both the client's identity bytes and its file name, for instance mls_A.bin, so
    // three clients can share the folder without touching each other's state.
    MlsClient open(char seed)
    {
        return runTask(openMlsClient(QByteArray(16, seed),
                                     mlsDir.filePath(QStringLiteral("mls_%1.bin").arg(seed)),
                                     QByteArray(32, '\x32')));
    }

    static MemberRecord member(const QString &device, const char *user, const MlsClient &mls)
    {
        MemberRecord made;
        made.deviceId = device;
        made.userId = QString::fromLatin1(user);
        made.signaturePublicKey = runTask(mls.signaturePublicKey());
        return made;
    }

    // Encrypts as the given member at that member's current epoch. The result is fixed from then
    // on, so a test that needs a later epoch must merge the commits before calling this.
    EncryptedMessage sealed(const MlsClient &from, const QString &body)
    {
        MessagePayload payload;
        payload.text = body;
        return runTask(from.encrypt(group.mlsGroupId, encodeMessagePayload(payload)));
    }

    void answerList(const QList<Listed> &messages)
    {
        server.answer({"GET", QStringLiteral("/groups/"), 200, listJson(messages)});
    }

    // Stands for commits already fetched, to be applied to Boris's group. An empty list means
    // there is nothing new to apply.
    CommitFeed feedOf(QList<GroupCommit> commits) const
    {
        CommitFeed feed;
        feed.client = &*boris;
        feed.mlsGroupId = group.mlsGroupId;
        feed.commits = std::move(commits);
        return feed;
    }

    QList<Message> history() const { return runTask(store.readPage(kGroup)); }
    int lists() const { return server.count("GET", QStringLiteral("/groups/")); }

    // Takes the log's length from before the action, so records left by earlier steps or tests are
    // skipped.
    static QStringList decryptLog(qsizetype from)
    {
        QStringList lines;
        const std::vector<CrashRecord> log = CrashLog().readAll();
        for (std::size_t i = std::size_t(from); i < log.size(); ++i)
            if (log[i].source == CrashSource::decrypt)
                lines.append(log[i].error);
        return lines;
    }

    inline static const QString kAccount = QStringLiteral("fetch-user");
    kiveta::testing::TempAppFolders folders;
    QTemporaryDir mlsDir;
    const SecureStorage storage = kiveta::testing::freshSecureStorage();
    const AccountMessageStore store{kAccount, storage};
    std::optional<MlsClient> anna, boris, carol;
    GroupRecord group;
    CannedHttpServer server;
    std::unique_ptr<SignedInClient> client;
    std::optional<TrustedIdentityStore> identities;
    std::unique_ptr<SyncEngine> engine;
};

} // namespace

TEST_F(SyncEngineFetchTest, AuthorsComeFromTheSigningLeafAndItsProofNeverFromTheServer)
{
    const EncryptedMessage fromAnna = sealed(*anna, QStringLiteral("от Анны"));
    const EncryptedMessage posing = sealed(*anna, QStringLiteral("под чужим именем"));
    const EncryptedMessage fromCarol = sealed(*carol, QStringLiteral("без подтверждения"));
    EncryptedMessage garbage = fromAnna;
    // Keeps the epoch and generation of a real message but not its bytes, so it looks current and
    // still fails to decrypt.
    garbage.ciphertext = QByteArray(40, 'x');
    // Six rows, but seq 6 comes twice and the first one stands, so five messages are counted: 3,
    // 4, 5, 6 and 8. The history holds seven, because the missing 1 and 2 in front are filled with
    // empty service messages that the count leaves out.
    answerList({{3, kAnnaDevice, "ua", fromAnna},
                {4, kCarolDevice, "uc", posing},
                {5, kCarolDevice, "uc", fromCarol},
                {6, QStringLiteral("dddddddddddddddddddddddddddddddd"), "ub", garbage},
                {6, kAnnaDevice, "ua", fromAnna},
                {8, kAnnaDevice, "ua", fromAnna, true}});
    const qsizetype logged = qsizetype(CrashLog().readAll().size());
    CommitFeed none = feedOf({});
    EXPECT_EQ(runTask(engine->fetchPage(group, none)), (FetchPageResult{5, false, false}));
    EXPECT_EQ(server.requests().last().path,
              QStringLiteral("/groups/") + kGroup + QStringLiteral("/messages?after=0&limit=100"));

    struct Stored
    {
        qint64 seq;
        QString sender;
        QString text;
        bool decrypted;
        bool deleted;
        bool service;
    };
    // Seq 4 is stored under Anna, who signed it, though the server named Carol. Seq 5 keeps its
    // text but gets no sender, as Carol's key is not vouched for. Seq 8 is deleted and has no
    // ciphertext, so its sender can come just from the listing.
    const QList<Stored> expected = {
        {1, "", "", true, false, true},
        {2, "", "", true, false, true},
        {3, kAnnaDevice, "от Анны", true, false, false},
        {4, kAnnaDevice, "под чужим именем", true, false, false},
        {5, "", "без подтверждения", true, false, false},
        {6, "", "", false, false, false},
        {8, kAnnaDevice, "", true, true, false},
    };
    const QList<Message> stored = history();
    ASSERT_EQ(stored.size(), expected.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const Stored &want = expected[i];
        EXPECT_EQ(stored[i].seq, want.seq);
        EXPECT_EQ(stored[i].senderDeviceId, want.sender) << want.seq;
        EXPECT_EQ(stored[i].payload.text, want.text) << want.seq;
        EXPECT_EQ(stored[i].decrypted, want.decrypted) << want.seq;
        EXPECT_EQ(stored[i].deleted, want.deleted) << want.seq;
        EXPECT_EQ(stored[i].payload.service, want.service) << want.seq;
        // Nothing here is Boris's, least of all the message the server says his account sent.
        EXPECT_FALSE(stored[i].own) << want.seq;
    }
    const QStringList lines = decryptLog(logged);
    const QStringList wanted = {
        QStringLiteral("личность автора не доказана: № 3, устройство ") + kAnnaDevice,
        QStringLiteral("автор не сошёлся: № 4, подпись у ") + kAnnaDevice +
            QStringLiteral(", сервер назвал ") + kCarolDevice,
        QStringLiteral("личность автора не подтверждена: № 5, устройство ") + kCarolDevice,
        QStringLiteral("не расшифровано: "),
    };
    ASSERT_EQ(lines.size(), wanted.size()) << lines.join('\n').toStdString();
    for (qsizetype i = 0; i < wanted.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(wanted[i])) << lines[i].toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("№ 6, эпоха сообщения 1, своя 1")));
    // Once the page is stored, Boris's client must hold no more keys marked with this group.
    for (const QString &mark : runTask(boris->heldKeys()))
        EXPECT_FALSE(mark.startsWith(kGroup)) << mark.toStdString();
    // What the screens mark: Anna is accepted unproven, Carol's proof is broken, and a device
    // outside the group proves nothing.
    EXPECT_EQ(runTask(engine->authorProof(group, kAnnaDevice)), MemberProof::unproven);
    EXPECT_EQ(runTask(engine->authorProof(group, kCarolDevice)), MemberProof::broken);
    EXPECT_EQ(runTask(engine->authorProof(group, QStringLiteral("dddddddddddddddddddddddddddddddd"))),
              MemberProof::broken);
}

TEST_F(SyncEngineFetchTest, OwnMessagesAreTakenFromTheOutboxAndOthersOfThisDeviceFallBack)
{
    const OutboxEntry pending = runTask(engine->prepareOutgoing(group, MessagePayload{.text = "моё"}));
    runTask(store.appendOutbox(pending));
    // The same bytes as the waiting entry, as if the post had arrived and its answer had been
    // lost. An MLS sender cannot decrypt its own message, so the text has to come from the outbox.
    EncryptedMessage own{pending.ciphertext, std::uint64_t(pending.epoch),
                         std::uint32_t(pending.generation)};
    // Another message from this device with no entry to match. It is still stored as own, but not
    // decrypted.
    EncryptedMessage lost = own;
    lost.ciphertext = QByteArray(40, 'y');
    answerList({{1, kBorisDevice, "ub", own}, {2, kBorisDevice, "ub", lost}});
    CommitFeed none = feedOf({});
    EXPECT_EQ(runTask(engine->fetchPage(group, none)).count, 2);
    const QList<Message> stored = history();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].payload.text, QStringLiteral("моё"));
    EXPECT_TRUE(stored[0].own);
    EXPECT_EQ(stored[0].time, *parseIso(QString::fromLatin1(kReceived)));
    EXPECT_TRUE(stored[1].own);
    EXPECT_EQ(stored[1].senderDeviceId, kBorisDevice);
    EXPECT_FALSE(stored[1].decrypted);
    // Seeing the message in the list settles the entry, so it leaves the outbox and will not be
    // posted a second time.
    EXPECT_TRUE(runTask(store.outboxEntries()).isEmpty());
}

TEST_F(SyncEngineFetchTest, AMessageFromALaterEpochWaitsForItsCommitWithoutAskingAgain)
{
    // The group starts at epoch 1, so these two commits take Anna to 2 and 3 while Boris stays at
    // 1 until a feed brings them to him.
    const CommitResult second = runTask(anna->selfUpdateCommit(group.mlsGroupId));
    runTask(anna->mergePendingCommit(group.mlsGroupId));
    const CommitResult third = runTask(anna->selfUpdateCommit(group.mlsGroupId));
    runTask(anna->mergePendingCommit(group.mlsGroupId));
    const EncryptedMessage later = sealed(*anna, QStringLiteral("из третьей эпохи"));
    ASSERT_EQ(later.epoch, 3u);

    answerList({{1, kAnnaDevice, "ua", later}});
    CommitFeed upToSecond = feedOf({{second.commit, qint64(second.epoch)}});
    const qsizetype logged = qsizetype(CrashLog().readAll().size());
    // Boris applies the first commit and reaches epoch 2, but the message is of epoch 3. Nothing
    // is stored, and the last flag says that the page waits for a commit. Storing the message as
    // undecryptable would give up on it too early.
    EXPECT_EQ(runTask(engine->fetchPage(group, upToSecond)), (FetchPageResult{0, false, true}));
    EXPECT_EQ(runTask(boris->epochOf(group.mlsGroupId)), 2u);
    EXPECT_EQ(decryptLog(logged),
              QStringList{QStringLiteral("ждём коммита: № 1, эпоха сообщения 3, своя 2")});

    CommitFeed nothingNew = feedOf({});
    // Without new commits the outcome cannot change, so the engine answers from what it remembers
    // and the list count stays at 1.
    EXPECT_EQ(runTask(engine->fetchPage(group, nothingNew)), (FetchPageResult{0, false, true}));
    EXPECT_EQ(lists(), 1);

    answerList({{1, kAnnaDevice, "ua", later}});
    // The missing commit takes Boris to epoch 3. The list is asked for again, and the message now
    // decrypts and is stored.
    CommitFeed withThird = feedOf({{third.commit, qint64(third.epoch)}});
    EXPECT_EQ(runTask(engine->fetchPage(group, withThird)), (FetchPageResult{1, false, false}));
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history()[0].payload.text, QStringLiteral("из третьей эпохи"));
}

TEST_F(SyncEngineFetchTest, FullPagesAreFollowedByTheNextAndHintsWhileOneWaitsShareIt)
{
    const EncryptedMessage any = sealed(*anna, QStringLiteral("удалено"));
    QList<Listed> full;
    // Exactly as many messages as the page limit, which is what makes the engine ask for a further
    // page after seq 100. They are deleted ones, so the test does not need a hundred encryptions.
    for (qint64 seq = 1; seq <= 100; ++seq)
        full.append({seq, kAnnaDevice, "ua", any, true});
    answerList(full);
    answerList({{101, kAnnaDevice, "ua", any, true}});
    QStringList changed;
    QObject::connect(&engine->events(), &SyncEngineEvents::groupChanged,
                     [&](const QString &id) { changed.append(id); });

    // The queue is busy, so three hints wait for one fetch.
    std::function<QCoro::Task<int>()> hold = [] { return holdQueue(); };
    auto busy = engine->runInGroupQueue<int>(kGroup, hold);
    auto first = engine->fetchGroup(group);
    auto second = engine->fetchGroup(group);
    auto third = engine->fetchGroup(group);
    runTask(std::move(busy));
    // All three callers get the total of the one shared fetch, 100 + 1, over both pages. Separate
    // fetches would have made more than the two requests checked below, and more than one change
    // signal.
    EXPECT_EQ(runTask(std::move(first)), 101);
    EXPECT_EQ(runTask(std::move(second)), 101);
    EXPECT_EQ(runTask(std::move(third)), 101);
    EXPECT_EQ(changed, QStringList{kGroup});
    QStringList paths;
    for (const auto &request : server.requests())
        paths.append(request.path.section(QLatin1Char('?'), 1));
    EXPECT_EQ(paths, (QStringList{"after=0&limit=100", "after=100&limit=100"}));
    EXPECT_EQ(runTask(store.storedSeqs(kGroup)).size(), 101);
}

TEST_F(SyncEngineFetchTest, PlaceholdersAreTriedAgainOncePerEpochAndDeletionsSpareServiceMessages)
{
    const EncryptedMessage fromAnna = sealed(*anna, QStringLiteral("прочитано позже"));
    // Seqs 1 and 2 are put into the history undecrypted, as a failed fetch would leave them. On
    // the retry the first can be read and the second turns out to be deleted, so one is reported.
    Message placeholder;
    placeholder.groupId = kGroup;
    placeholder.seq = 1;
    Message gone = placeholder;
    gone.seq = 2;
    runTask(store.appendHistoryPage({placeholder, gone}));
    answerList({{1, kAnnaDevice, "ua", fromAnna}, {2, kAnnaDevice, "ua", fromAnna, true}});
    EXPECT_EQ(runTask(engine->retryUndecrypted(group)), 1);
    EXPECT_EQ(server.requests().last().path.section(QLatin1Char('?'), 1), QStringLiteral("after=0"));
    // The epoch has not changed since the last attempt, so a second one could not do better and
    // makes no request.
    EXPECT_EQ(runTask(engine->retryUndecrypted(group)), 0);
    EXPECT_EQ(lists(), 1);
    const QList<Message> retried = history();
    ASSERT_EQ(retried.size(), 2);
    EXPECT_EQ(retried[0].payload.text, QStringLiteral("прочитано позже"));
    EXPECT_EQ(retried[0].senderDeviceId, kAnnaDevice);

    // Seqs 3 to 5: a plain message, a reaction to it and Boris's own edit of it.
    Message plain = placeholder;
    plain.seq = 3;
    plain.decrypted = true;
    plain.payload.text = QStringLiteral("будет удалено");
    Message reaction = plain;
    reaction.seq = 4;
    reaction.payload = MessagePayload{.reaction = ReactionPayload{3, QStringLiteral("👍"), false}};
    Message edit = plain;
    edit.seq = 5;
    edit.own = true;
    edit.senderDeviceId = kBorisDevice;
    edit.payload = MessagePayload{.edit = EditPayload{3, QStringLiteral("правка")}};
    runTask(store.appendHistoryPage({plain, reaction, edit}));
    // The server reports 3 and 4 as deleted. The plain message 3 leaves the history, while the
    // reaction 4 stays although it is named, so the count is 1.
    server.answer({"GET", QStringLiteral("/groups/"), 200, "[3,4]"});
    server.answer({"DELETE", QStringLiteral("/groups/"), 200, R"({"ok":true})"});
    EXPECT_EQ(runTask(engine->syncDeletionsQueued(kGroup)), 1);
    QList<qint64> left;
    for (const Message &message : history())
        left.append(message.seq);
    EXPECT_EQ(left, (QList<qint64>{1, 2, 4, 5}));
    // Boris's own edit, seq 5, pointed at the removed message 3. It stays in the local history,
    // and the engine asks the server to delete it.
    EXPECT_EQ(server.requests().last().method, "DELETE");
    EXPECT_EQ(server.requests().last().path,
              QStringLiteral("/groups/") + kGroup + QStringLiteral("/messages/5"));
}

/*
 * Drives the receipt controller against a canned HTTP server, with fake sealing and opening, so
 * that what was sent can be read back from the recorded PUTs. The fixture owns the folders, the
 * server and the signed-in client; makeController builds a controller on them, and stores made in
 * a test share the client's preferences and so see what the controller wrote. A typical test
 * stores cursors and queues answers, arms a chat, sends with sendNow or lets the timer run, and
 * then compares request counts, pending marks and stored data.
 */
#include "app/messaging/receipts/receipt_controller.h"

#include "app/core/crash_log.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/receipts/receipt_body.h"
#include "app/server/realtime_client.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::CannedAnswer;
using kiveta::testing::CannedHttpServer;
using kiveta::testing::cannedSession;
using kiveta::testing::runTask;
using kiveta::testing::SignedInClient;
using kiveta::testing::waitUntil;

namespace {

// The log shortens this id to its first eight characters, "g1234567", which the test of repeated
// failures looks for.
const QString kGroup = QStringLiteral("g1234567-group");
const QString kSettingsPath = QStringLiteral("/receipts/settings");
const QString kReceiptsPath = QStringLiteral("/groups/g1234567-group/receipts");

CursorMap topics(std::initializer_list<std::pair<QString, qint64>> entries)
{
    CursorMap made;
    for (const auto &[key, seq] : entries)
        made.insert(key, seq);
    return made;
}

MemberRecord member(const QString &deviceId, const QString &userId)
{
    MemberRecord made;
    made.deviceId = deviceId;
    made.userId = userId;
    return made;
}

// Members d1 (this device) and d2 of u1, and one device of each further person.
GroupRecord groupOf(int people)
{
    // For 3 people this gives d1 and d2 of u1, d3 of u2 and d4 of u3. There is one device more
    // than people, so counting devices would give a different result.
    GroupRecord group;
    group.id = kGroup;
    group.mlsGroupId = "mls-g1";
    group.members.append(member(QStringLiteral("d1"), QStringLiteral("u1")));
    group.members.append(member(QStringLiteral("d2"), QStringLiteral("u1")));
    for (int person = 2; person <= people; ++person)
        group.members.append(member(QStringLiteral("d") + QString::number(person + 1),
                                    QStringLiteral("u") + QString::number(person)));
    return group;
}

QByteArray settingsJson(bool enabled, int version)
{
    return QByteArray(R"({"enabled":)") + (enabled ? "true" : "false") + R"(,"version":)"
           + QByteArray::number(version) + "}";
}

// Marks a body with a seven-character prefix in place of encryption; the fake opener and the tests
// take it off with mid(7).
QByteArray sealedOf(const QByteArray &body)
{
    return QByteArray("sealed:") + body;
}

// A listed receipt whose sealed bytes the fake opener turns back into the body.
nlohmann::json listed(const char *deviceId, const CursorMap &read, const char *sentAt,
                      bool accountMode = false, qint64 revision = 1)
{
    const QByteArray body = encodeReceiptBody(read, *parseIso(QString::fromLatin1(sentAt)));
    return {{"deviceId", deviceId},   {"sealed", sealedOf(body).toBase64().toStdString()},
            {"sentAt", sentAt},       {"epoch", 3},
            {"mode", accountMode ? "account" : "epoch"}, {"revision", revision}};
}

class ReceiptControllerTest : public ::testing::Test
{
protected:
    // The services are filled by position, in the order in which Services declares them. Their
    // lambdas refer to the fixture, whose members a test may change between sends, as with
    // m_accountKey.
    std::unique_ptr<ReceiptController> makeController()
    {
        ReceiptController::Services services{
            ReceiptApi(m_signedIn.client()),
            ReceiptStore(QStringLiteral("u1"), m_signedIn.preferences()),
            TopicCursorStore(QStringLiteral("u1"), m_signedIn.preferences()),
            [this](QByteArray, QByteArray body,
                   std::optional<QByteArray> key) -> QCoro::Task<SealedItem> {
                // Keeps the key given for each seal, so a test can tell epoch mode (none) from
                // account mode.
                m_sealedWith.push_back(key);
                co_return SealedItem{sealedOf(body), m_epoch};
            },
            [](QByteArray, QByteArray senderKey, qint64, QByteArray sealed,
               std::optional<QByteArray>) -> QCoro::Task<std::optional<QByteArray>> {
                if (senderKey.isEmpty() || !sealed.startsWith("sealed:"))
                    co_return std::nullopt;
                co_return sealed.mid(7);
            },
            [this] { return m_accountKey; },
            [this](QString id) -> QCoro::Task<std::optional<GroupRecord>> {
                ++m_groupLookups;
                co_return id == kGroup ? std::optional<GroupRecord>(m_group) : std::nullopt;
            },
            [](GroupRecord, QString deviceId) -> QCoro::Task<std::optional<QByteArray>> {
                // The device "unknown" has no signing key, so its receipt is dropped before it is
                // opened.
                if (deviceId == QStringLiteral("unknown"))
                    co_return std::nullopt;
                co_return QByteArray("key-") + deviceId.toUtf8();
            },
            [this](QString id) { m_readChanged.append(id); },
            QStringLiteral("d1"),
            QStringLiteral("u1"),
            100ms,
            60s,
            [this](qint64 highest) {
                // Notes the upper bound asked for and gives a fixed 30, so a send scheduled within
                // 60 s leaves after 30 ms.
                m_randomBounds.push_back(highest);
                return qint64(30);
            }};
        return std::make_unique<ReceiptController>(std::move(services));
    }

    void storeCursors(const CursorMap &read)
    {
        runTask(TopicCursorStore(QStringLiteral("u1"), m_signedIn.preferences()).mergeMax(kGroup, read));
    }

    CursorMap storedCursors()
    {
        return TopicCursorStore(QStringLiteral("u1"), m_signedIn.preferences()).loadAll().value(kGroup);
    }

    int puts() const { return m_server.count("PUT", kReceiptsPath); }
    int settingsFetches() const { return m_server.count("GET", kSettingsPath); }
    nlohmann::json lastPut() const
    {
        // Walks back from the newest request, since settings fetches are recorded among the PUTs.
        // With no PUT at all the result is JSON null.
        for (auto it = m_server.requests().rbegin(); it != m_server.requests().rend(); ++it)
            if (it->method == "PUT")
                return nlohmann::json::parse(it->body.toStdString());
        return nullptr;
    }
    void answerSettings(bool enabled, int version = 0)
    {
        m_server.answer({"GET", kSettingsPath, 200, settingsJson(enabled, version)});
    }
    void answerPut(int status, QByteArray body)
    {
        m_server.answer({"PUT", kReceiptsPath, status, std::move(body)});
    }

    // Declared in this order because the signed-in client's initializer needs the folders' root
    // and the server's address.
    kiveta::testing::TempAppFolders m_folders;
    CannedHttpServer m_server;
    SignedInClient m_signedIn{m_server.baseUrl(), QDir(m_folders.root()), cannedSession()};
    GroupRecord m_group = groupOf(3);
    std::optional<QByteArray> m_accountKey;
    std::uint64_t m_epoch = 5;
    std::vector<std::optional<QByteArray>> m_sealedWith;
    std::vector<qint64> m_randomBounds;
    QStringList m_readChanged;
    int m_groupLookups = 0;
};

} // namespace

// The limit counts people, so 20 of them with 21 devices still send. For 21 no answers are queued,
// because the size is checked before the setting is fetched.
TEST_F(ReceiptControllerTest, SendsOnlyInGroupsOfAtMostTwentyPeople)
{
    storeCursors(topics({{QString(), 7}}));
    for (const int people : {20, 21}) {
        SCOPED_TRACE(people);
        const int before = puts();
        auto controller = makeController();
        if (people <= 20) {
            answerSettings(true);
            answerPut(200, R"({"accepted":true,"revision":1})");
        }
        const GroupRecord group = groupOf(people);
        EXPECT_EQ(memberUserCount(group), people);
        controller->armChatTimer(group);
        runTask(controller->sendNow(kGroup));
        EXPECT_EQ(puts() - before, people <= 20 ? 1 : 0);
        EXPECT_FALSE(controller->isPending(kGroup));
    }
    const nlohmann::json sent = lastPut();
    EXPECT_EQ(sent["mode"], "epoch");
    EXPECT_EQ(sent["epoch"], 5);
    EXPECT_EQ(sent["revision"], 1);
    const auto body = QByteArray::fromBase64(QByteArray::fromStdString(sent["sealed"])).mid(7);
    EXPECT_EQ(readReceiptBody(body), topics({{QString(), 7}}));
    EXPECT_EQ(m_sealedWith.back(), std::nullopt) << "epoch mode seals without the account key";
}

TEST_F(ReceiptControllerTest, ServerAnswersDecideWhetherTheSendIsTriedAgain)
{
    storeCursors(topics({{QString(), 7}}));
    const QByteArray accepted = R"({"accepted":true,"revision":1})";
    const QByteArray changed = R"({"error":"receipt_setting_changed","message":"changed"})";
    struct Case
    {
        const char *name;
        QList<CannedAnswer> answers;
        int puts;
        int settingsFetches;
        bool pending;
        std::optional<bool> supported;
        // The defaults fit a first PUT: with no revision known it carries 1, and the first setting
        // has version 0.
        qint64 lastRevision = 1;
        qint64 lastVersion = 0;
    };
    const auto put = [](int status, QByteArray body) {
        return CannedAnswer{"PUT", kReceiptsPath, status, std::move(body)};
    };
    const auto settings = [](int version) {
        return CannedAnswer{"GET", kSettingsPath, 200, settingsJson(true, version)};
    };
    // When the setting changes every time, an attempt costs a fetch and a PUT: versions 0, 1, 2
    // and 3 are sent and refused, then kMaxAttempts ends the round with the chat still pending.
    // Behind the stored revision, the first PUT carries 1, the answer says 6, and the second PUT
    // carries 7 without a new fetch.
    const Case cases[] = {
        {"accepted", {settings(0), put(200, accepted)}, 1, 1, false, true},
        {"setting changed, then accepted",
         {settings(0), put(409, changed), settings(1), put(200, accepted)}, 2, 2, false, true, 1, 1},
        {"setting changed every time",
         {settings(0), put(409, changed), settings(1), put(409, changed), settings(2),
          put(409, changed), settings(3), put(409, changed)},
         4, 4, true, true, 1, 3},
        {"behind the stored revision",
         {settings(0), put(200, R"({"accepted":false,"revision":6})"),
          put(200, R"({"accepted":true,"revision":7})")},
         2, 1, false, true, 7},
        {"too large", {settings(0), put(422, R"({"message":"too large"})")}, 1, 1, false, true},
        {"no receipts on the server",
         {settings(0), put(404, R"({"message":"Cannot PUT /api/groups/x/receipts"})")}, 1, 1,
         false, false},
        {"server failure", {settings(0), put(500, R"({"message":"boom"})")}, 1, 1, true, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const int putsBefore = puts();
        const int fetchesBefore = settingsFetches();
        for (const CannedAnswer &answer : each.answers)
            m_server.answer(answer);
        // A new controller for each row, so no revision, setting or support is carried over.
        auto controller = makeController();
        controller->armChatTimer(m_group);
        runTask(controller->sendNow(kGroup));
        EXPECT_EQ(puts() - putsBefore, each.puts);
        EXPECT_EQ(settingsFetches() - fetchesBefore, each.settingsFetches);
        EXPECT_EQ(controller->isPending(kGroup), each.pending);
        EXPECT_EQ(controller->supported(), each.supported);
        // The fetch had filled the switch before the 404; learning that the server has no receipts
        // empties it again.
        if (each.supported == false) {
            EXPECT_EQ(controller->enabledSwitch().value(), std::nullopt);
        }
        EXPECT_EQ(lastPut()["revision"], each.lastRevision);
        EXPECT_EQ(lastPut()["version"], each.lastVersion);
    }
}

// The first failure leaves its text under the chat's key, and the second finds the same text
// there. A success between them would have cleared it.
TEST_F(ReceiptControllerTest, ARepeatedFailureIsNotedOnce)
{
    storeCursors(topics({{QString(), 7}}));
    const auto noted = [] {
        int n = 0;
        // Matches the whole note: the key with the short id, the status and the server's message.
        for (const CrashRecord &record : CrashLog().readAll())
            n += record.error == QStringLiteral("квитанция g1234567: 500 boom");
        return n;
    };
    auto controller = makeController();
    // One settings answer is enough for both sends, as a 500 to the PUT leaves the setting fresh.
    answerSettings(true);
    for (int i = 0; i < 2; ++i) {
        answerPut(500, R"({"message":"boom"})");
        controller->armChatTimer(m_group);
        runTask(controller->sendNow(kGroup));
    }
    runTask(CrashLog::drained());
    EXPECT_EQ(noted(), 1);
    EXPECT_EQ(puts(), 2);
}

// With the switch off the receipt goes in account mode. Without the key nothing is sealed and the
// mark goes; with it the PUT has mode "account" and the setting's version 1.
TEST_F(ReceiptControllerTest, WithTheSwitchOffOnlyTheAccountKeySeals)
{
    storeCursors(topics({{QString(), 7}}));
    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey);
        m_accountKey = withKey ? std::optional<QByteArray>("archive") : std::nullopt;
        auto controller = makeController();
        answerSettings(false, 1);
        if (withKey)
            answerPut(200, R"({"accepted":true,"revision":1})");
        controller->armChatTimer(m_group);
        runTask(controller->sendNow(kGroup));
        EXPECT_EQ(puts(), withKey ? 1 : 0);
        EXPECT_FALSE(controller->isPending(kGroup));
        EXPECT_EQ(controller->enabledSwitch().value(), std::optional<bool>(false));
    }
    EXPECT_EQ(lastPut()["mode"], "account");
    EXPECT_EQ(lastPut()["version"], 1);
    EXPECT_EQ(m_sealedWith.back(), std::optional<QByteArray>("archive"));

    // Nothing read yet: nothing to report.
    runTask(TopicCursorStore(QStringLiteral("u1"), m_signedIn.preferences()).clearAll());
    auto controller = makeController();
    answerSettings(false, 1);
    controller->armChatTimer(m_group);
    runTask(controller->sendNow(kGroup));
    // Still the one PUT from above, since empty cursors end the send before sealing.
    EXPECT_EQ(puts(), 1);
    EXPECT_FALSE(controller->isPending(kGroup));
}

// The second arming, at about 40 ms, replaces the 100 ms timer, so the send comes at about 140 ms.
// The cursors are read at that point, which puts 9 and not 7 in the receipt.
TEST_F(ReceiptControllerTest, ReadMovesWithinTheChatDelaySendOneReceipt)
{
    storeCursors(topics({{QString(), 7}}));
    answerSettings(true);
    m_server.answer({"PUT", kReceiptsPath, 200, R"({"accepted":true,"revision":1})"}, true);
    auto controller = makeController();
    controller->armChatTimer(m_group);
    runTask(QCoro::sleepFor(40ms));
    storeCursors(topics({{QString(), 9}}));
    controller->armChatTimer(m_group);
    ASSERT_TRUE(waitUntil([&] { return puts() == 1 && !controller->isPending(kGroup); }));
    // Longer than the chat delay, so a timer left over from the first arming would have fired by
    // now.
    runTask(QCoro::sleepFor(250ms));
    EXPECT_EQ(puts(), 1);
    const auto body =
        QByteArray::fromBase64(QByteArray::fromStdString(lastPut()["sealed"])).mid(7);
    EXPECT_EQ(readReceiptBody(body), topics({{QString(), 9}}));
}

TEST_F(ReceiptControllerTest, AnEpochChangeResendsTheEpochReceiptAtARandomMoment)
{
    storeCursors(topics({{QString(), 7}}));
    answerSettings(true);
    m_server.answer({"PUT", kReceiptsPath, 200, R"({"accepted":true,"revision":1})"}, true);
    auto controller = makeController();
    // Neither a setting nor an epoch receipt is known yet, so this returns without marking the
    // chat.
    controller->scheduleSend(kGroup, 6);
    EXPECT_FALSE(controller->isPending(kGroup)) << "no epoch receipt sent yet";

    controller->armChatTimer(m_group);
    runTask(controller->sendNow(kGroup));
    ASSERT_EQ(puts(), 1);
    // The receipt was sealed for epoch 5, the value of m_epoch. Own epoch 5 needs nothing, while 6
    // is past it and schedules a send.
    controller->scheduleSend(kGroup, 5);
    EXPECT_FALSE(controller->isPending(kGroup)) << "the receipt's epoch is current";
    controller->scheduleSend(kGroup, 6);
    EXPECT_TRUE(controller->isPending(kGroup));
    // One entry, as the earlier two calls returned before drawing a delay. The bound is the 60 s
    // epoch delay in milliseconds.
    EXPECT_EQ(m_randomBounds, std::vector<qint64>{60000});
    ASSERT_TRUE(waitUntil([&] { return puts() == 2; }));

    // Version 1 is newer than the fetched 0, so the switch goes off; epoch 7 alone would have
    // called for a send.
    controller->applySettings(false, 1);
    controller->scheduleSend(kGroup, 7);
    EXPECT_FALSE(controller->isPending(kGroup)) << "the switch is off";
}

TEST_F(ReceiptControllerTest, ReceiptsOfOwnDevicesRaiseTheCursorsOthersAreOnlyKept)
{
    storeCursors(topics({{QString(), 10}, {QStringLiteral("t1"), 4}}));
    // The receipts listed below in account mode need this key; without it they would be dropped
    // before opening.
    m_accountKey = QByteArray("archive");
    const auto list = [&](const nlohmann::json &receipts) {
        m_server.answer({"GET", kReceiptsPath, 200, QByteArray::fromStdString(receipts.dump())});
    };
    auto controller = makeController();
    runTask(controller->load());
    EXPECT_EQ(controller->changeCount().value(), 1);

    // Another person's receipt is kept but moves no cursor; so is a receipt that does not open.
    list(nlohmann::json::array(
        {listed("d3", topics({{QString(), 20}}), "2026-12-31T10:00:00Z"),
         listed("unknown", topics({{QString(), 30}}), "2026-12-31T10:00:00Z")}));
    runTask(controller->fetchGroup(m_group));
    EXPECT_EQ(storedCursors(), topics({{QString(), 10}, {QStringLiteral("t1"), 4}}));
    EXPECT_TRUE(m_readChanged.isEmpty());
    ASSERT_TRUE(controller->receipts());
    EXPECT_EQ(controller->receipts()->value(kGroup).keys(), QStringList{QStringLiteral("d3")});

    // The account's other device raises what is behind and keeps what is ahead.
    list(nlohmann::json::array(
        {listed("d2", topics({{QString(), 8}, {QStringLiteral("t1"), 6}, {QStringLiteral("t2"), 2}}),
                "2026-12-31T11:00:00Z", true),
         listed("d3", topics({{QString(), 15}}), "2026-12-31T09:00:00Z"),
         listed("d1", topics({{QString(), 1}}), "2026-12-31T09:00:00Z", false, 9)}));
    // The entry at 8 is behind 10 and changes nothing, t1 goes from 4 to 6 and t2 is added with 2.
    // The receipt of d1 is not opened; it only teaches revision 9.
    runTask(controller->fetchGroup(m_group));
    EXPECT_EQ(storedCursors(),
              topics({{QString(), 10}, {QStringLiteral("t1"), 6}, {QStringLiteral("t2"), 2}}));
    EXPECT_EQ(m_readChanged, QStringList{kGroup});
    // Read through a new store, so the comparison covers what was written and not just the
    // controller's map.
    const ChatReceipts kept =
        ReceiptStore(QStringLiteral("u1"), m_signedIn.preferences()).load().value(kGroup);
    EXPECT_EQ(kept, controller->receipts()->value(kGroup));
    EXPECT_EQ(kept.keys(), (QStringList{QStringLiteral("d2"), QStringLiteral("d3")}))
        << "this device's own receipt is not kept";
    EXPECT_EQ(kept.value(QStringLiteral("d3")),
              (StoredReceipt{topics({{QString(), 20}}), *parseIso("2026-12-31T10:00:00Z")}))
        << "a late receipt lowers nothing";

    // An own-device receipt that is behind everywhere changes nothing to redraw in the chat list.
    list(nlohmann::json::array({listed("d2", topics({{QString(), 3}}), "2026-12-31T12:00:00Z", true)}));
    runTask(controller->fetchGroup(m_group));
    EXPECT_EQ(m_readChanged.size(), 1);
    EXPECT_EQ(storedCursors().value(QString()), 10);

    // This device's own listed receipt taught the revision to go on from.
    answerSettings(true);
    answerPut(200, R"({"accepted":true,"revision":10})");
    controller->armChatTimer(m_group);
    runTask(controller->sendNow(kGroup));
    // Revision 9 from d1's listed receipt, plus one.
    EXPECT_EQ(lastPut()["revision"], 10);
}

TEST_F(ReceiptControllerTest, AForgottenChatKeepsNoReceiptAndSendsNone)
{
    storeCursors(topics({{QString(), 7}}));
    // The answers are there so that an unwanted send would get through and be counted as a PUT.
    answerSettings(true);
    m_server.answer({"PUT", kReceiptsPath, 200, R"({"accepted":true,"revision":1})"}, true);
    m_server.answer({"GET", kReceiptsPath, 200,
                     QByteArray::fromStdString(nlohmann::json::array(
                         {listed("d3", topics({{QString(), 5}}), "2026-12-31T10:00:00Z")})
                                                   .dump())});
    auto controller = makeController();
    runTask(controller->load());
    runTask(controller->fetchGroup(m_group));
    ASSERT_TRUE(controller->receipts()->contains(kGroup));
    controller->armChatTimer(m_group);
    const int changes = controller->changeCount().value();

    runTask(controller->forgetChat(kGroup));
    EXPECT_FALSE(controller->isPending(kGroup));
    EXPECT_FALSE(controller->receipts()->contains(kGroup));
    EXPECT_GT(controller->changeCount().value(), changes);
    EXPECT_FALSE(
        ReceiptStore(QStringLiteral("u1"), m_signedIn.preferences()).load().contains(kGroup));
    runTask(QCoro::sleepFor(250ms));
    EXPECT_EQ(puts(), 0) << "the chat's timer went with it";
}

// The test does not open a realtime connection: it emits the client's signals by hand, and the
// connected slots run within the emit.
TEST_F(ReceiptControllerTest, FollowsTheRealtimeNotices)
{
    storeCursors(topics({{QString(), 7}}));
    Preferences preferences(QDir(m_folders.root()).filePath(QStringLiteral("realtime.json")));
    SessionStore sessions(SecureStorage(), preferences);
    RealtimeClient realtime(sessions, m_server.baseUrl());
    auto controller = makeController();
    controller->listenRealtime(realtime);

    // A reconnection reads the setting again and sends what a failure left waiting.
    answerSettings(true, 2);
    answerPut(500, R"({"message":"boom"})");
    controller->armChatTimer(m_group);
    runTask(controller->sendNow(kGroup));
    ASSERT_TRUE(controller->isPending(kGroup));
    answerSettings(true, 2);
    m_server.answer({"PUT", kReceiptsPath, 200, R"({"accepted":true,"revision":1})"}, true);
    // The setting comes back unchanged, so no general resend starts and the second PUT comes from
    // the mark that the 500 left.
    emit realtime.connected();
    ASSERT_TRUE(waitUntil([&] { return puts() == 2 && !controller->isPending(kGroup); }));
    EXPECT_EQ(settingsFetches(), 2);

    // Version 1 is behind the held 2 and is ignored. Version 3 below is taken and sends the chats
    // with cursors again.
    emit realtime.receiptSettingsChanged(ReceiptSettingsChanged{{}, true, 1});
    EXPECT_EQ(controller->enabledSwitch().value(), std::optional<bool>(true)) << "an older version";
    // Set before the notice, whose send asks for the key; without it the chat would be dropped and
    // no third PUT would come.
    m_accountKey = QByteArray("archive");
    emit realtime.receiptSettingsChanged(ReceiptSettingsChanged{{}, false, 3});
    EXPECT_EQ(controller->enabledSwitch().value(), std::optional<bool>(false));
    ASSERT_TRUE(waitUntil([&] { return puts() == 3 && !controller->isPending(kGroup); }));
    EXPECT_EQ(lastPut()["mode"], "account");
    EXPECT_EQ(lastPut()["version"], 3);

    const QByteArray body = encodeReceiptBody(topics({{QString(), 12}}), nowMicros());
    // Both notices carry 12 against the stored 7. The one from d1 is this device's own and is
    // skipped at once; d2 belongs to the same user and raises the cursor.
    emit realtime.receiptRead(ReceiptRead{{kGroup}, QStringLiteral("d1"), 3, true, sealedOf(body), nowMicros()});
    emit realtime.receiptRead(ReceiptRead{{kGroup}, QStringLiteral("d2"), 3, true, sealedOf(body), nowMicros()});
    // applyReceipt puts the chat into the receipts map before it raises the cursors, so the next
    // check needs no further wait.
    ASSERT_TRUE(waitUntil([&] { return storedCursors().value(QString()) == 12; }));
    EXPECT_EQ(controller->receipts()->value(kGroup).keys(), QStringList{QStringLiteral("d2")})
        << "this device's own notice is left out";

    controller->dispose();
    // Version 4 would be newer than the held 3, but dispose() has cut the connections.
    emit realtime.receiptSettingsChanged(ReceiptSettingsChanged{{}, true, 4});
    EXPECT_EQ(controller->enabledSwitch().value(), std::optional<bool>(false));
}

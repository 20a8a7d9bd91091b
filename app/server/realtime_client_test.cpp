/*
 * Drives a RealtimeClient against a running backend, or against a scripted server for payloads the
 * real one would not send, and checks what the client publishes and records. A test puts a session
 * in the SessionStore, the client opens its socket for that session's token, and a Recorder
 * gathers the emitted records. HTTP calls then cause the notices the test waits for. Errors are
 * read back from the crash log, by source. The store is the shared state: replacing or clearing
 * its session makes the client open, swap or close its socket.
 */
#include "app/server/realtime_client.h"

#include "app/core/preferences.h"
#include "app/server/realtime/fake_engine_io_server.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::BackendFixture;
using kiveta::testing::FakeEngineIoServer;
using kiveta::testing::runTask;
using kiveta::testing::TestAccount;
using kiveta::testing::waitUntil;
using Json = nlohmann::json;

namespace {

// Record is deduced from the signal passed in, so a single helper serves the differently typed
// signals. The lambda holds a reference to the vector, which must therefore stay at its address
// while the client can emit.
template<typename Record>
void collect(RealtimeClient &client, void (RealtimeClient::*signal)(const Record &),
             std::vector<RealtimeRecord> &into)
{
    QObject::connect(&client, signal, &client,
                     [&into](const Record &record) { into.push_back(record); });
}

// Everything one client publishes.
struct Recorder
{
    // The connections capture this and the address of records, so a Recorder must not be copied or
    // moved once built. Create it before connect(), otherwise the first connected signal can be
    // missed.
    explicit Recorder(RealtimeClient &client)
    {
        QObject::connect(&client, &RealtimeClient::connected, &client, [this] { ++connects; });
        collect(client, &RealtimeClient::messageArrived, records);
        collect(client, &RealtimeClient::messageDeleted, records);
        collect(client, &RealtimeClient::groupCommitted, records);
        collect(client, &RealtimeClient::groupInvited, records);
        collect(client, &RealtimeClient::groupRemoved, records);
        collect(client, &RealtimeClient::groupUpdated, records);
        collect(client, &RealtimeClient::placeLive, records);
        collect(client, &RealtimeClient::placeGone, records);
        collect(client, &RealtimeClient::receiptRead, records);
        collect(client, &RealtimeClient::receiptSettingsChanged, records);
        collect(client, &RealtimeClient::layoutChanged, records);
    }

    // Picks one type out of the mixed list and keeps arrival order, so index 0 is the oldest. The
    // result is a fresh copy that later notices do not change.
    template<typename Record>
    std::vector<Record> all() const
    {
        std::vector<Record> found;
        for (const auto &record : records) {
            if (const auto *typed = std::get_if<Record>(&record))
                found.push_back(*typed);
        }
        return found;
    }

    // Counts from the creation of the Recorder, not from this call, and is satisfied by more than
    // count. A second record of the same type therefore needs waitFor(2), as with the two messages
    // below.
    template<typename Record>
    bool waitFor(std::size_t count = 1) const
    {
        return waitUntil([&] { return all<Record>().size() >= count; });
    }

    // Grows with each connected signal, so a reconnect shows as 2 and a refused attempt leaves it
    // unchanged.
    int connects = 0;
    // One list for the different types, which lets a test compare the complete output and so
    // notice a record that should not be there.
    std::vector<RealtimeRecord> records;
};

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

// Repeats the 16 bytes of one UUID and cuts the result to size. For 40 bytes, (40 + 15) / 16 = 3
// copies give 48 bytes, of which 40 remain. The content differs between calls but repeats within
// one, which is enough for payloads compared only for equality.
QByteArray randomBytes(int size)
{
    return QUuid::createUuid().toRfc4122().repeated((size + 15) / 16).left(size);
}

// Starts from an explicit object, so the result is an object whatever the list holds, even when it
// is empty. A repeated key keeps its last value.
Json object(std::initializer_list<std::pair<const char *, Json>> members)
{
    Json json = Json::object();
    for (const auto &[key, value] : members)
        json[key] = value;
    return json;
}

void pause(std::chrono::milliseconds time)
{
    // The condition never holds, so the full time passes. Used where a test must show that
    // something does not happen, which cannot be waited for directly.
    waitUntil([] { return false; }, time);
}

// Polls the flag every 5 ms through a pointer, so the flag has to outlive the task. It keeps a
// fake refresh unfinished for as long as a test wants.
QCoro::Task<void> waitUntilOpen(const bool *open)
{
    while (!*open)
        co_await QCoro::sleepFor(5ms);
}

// Stands in for the HTTP client's refresh: a new session of the same account.
QCoro::Task<void> signInAgain(BackendFixture *backend, SessionStore *store, TestAccount account,
                              int *calls)
{
    // Counted before the first suspension, so the number tells how many refreshes were started,
    // not how many finished.
    ++*calls;
    // Out of the socket's notice handler before the blocking call.
    co_await QCoro::sleepFor(1ms);
    // Storing the new session makes the store emit changed(), and that is what moves the client to
    // the new token. The task itself returns nothing to the client.
    const Session next = backend->signIn(account);
    co_await store->replaceSession(next);
}

class RealtimeClientTest : public ::testing::Test
{
protected:
    // A new storage name for each test keeps a session left by one test from being read by
    // another.
    RealtimeClientTest()
        : storage(QStringLiteral("kiveta-test-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces))
    {}
    // Runs before the members are destroyed, so the storage is still usable when the entry is
    // removed.
    ~RealtimeClientTest() override { runTask(storage.remove(SessionStore::kEntry)); }

    void signInAs(const Session &session) { runTask(store.replaceSession(session)); }

    // A session whose token no backend has issued, for tests that want a refusal or whose server
    // does not check it. It has neither a proof key nor a pending refresh request.
    Session sessionWithToken(const QString &token)
    {
        return Session{token, QStringLiteral("refresh"), QStringLiteral("u1"), std::nullopt,
                       std::nullopt};
    }

    // Waits for pending log writes before reading, otherwise a record reported just before could
    // be absent.
    std::vector<CrashRecord> ring()
    {
        runTask(CrashLog::drained());
        return CrashLog().readAll();
    }

    std::vector<QString> ringLines(CrashSource source)
    {
        std::vector<QString> lines;
        for (const auto &record : ring()) {
            if (record.source == source)
                lines.push_back(record.error);
        }
        return lines;
    }

    // A registered desktop device bound to the account's session.
    QString addDevice(BackendFixture &backend, const TestAccount &account)
    {
        const auto reply = backend.call("POST", QStringLiteral("/devices"),
                                        object({{"deviceName", "Desktop"},
                                                {"signaturePublicKey", base64(randomBytes(32))},
                                                {"kind", "desktop"}}),
                                        account.session.accessToken);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. A reply without an id yields an empty string.
        EXPECT_EQ(reply.status, 201);
        return QString::fromStdString(reply.json.value("id", std::string()));
    }

    // The order of declaration matters: the preferences path needs the temporary root, and the
    // store needs both the storage and the preferences.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    SecureStorage storage;
    SessionStore store{storage, preferences};
};

} // namespace

// One continuous scenario in which Alice acts and Bob's client listens. The steps depend on what
// earlier ones left behind: the group starts at epoch 1, the first commit moves it to 2, which the
// place and the receipt then use, and the last commit moves it to 3.
TEST_F(RealtimeClientTest, EveryNoticeOfTheBackendArrivesAsItsRecord)
{
    BackendFixture backend;
    const TestAccount alice = backend.registerAccount();
    const TestAccount bob = backend.registerAccount();
    const QString aliceDevice = addDevice(backend, alice);
    const QString bobDevice = addDevice(backend, bob);
    const QString aliceToken = alice.session.accessToken;
    const QString bobToken = bob.session.accessToken;
    signInAs(bob.session);
    RealtimeClient client(store, backend.baseUrl());
    Recorder seen(client);
    client.connect();
    // The socket has to be open before the first notice is caused.
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));

    // Bob's device is named in welcomeFor, which is why his client gets the invitation.
    const auto group =
        backend.call("POST", QStringLiteral("/groups"),
                     object({{"isDirect", false},
                             {"name", "Trip"},
                             {"mlsGroupId", base64(randomBytes(32))},
                             {"epoch", 1},
                             {"commit", base64(randomBytes(32))},
                             {"welcome", base64(randomBytes(32))},
                             {"welcomeFor", Json::array({bobDevice.toStdString()})}}),
                     aliceToken);
    ASSERT_EQ(group.status, 201);
    const QString groupId = QString::fromStdString(group.json["id"].get<std::string>());
    const QString groupPath = QStringLiteral("/groups/") + groupId;
    ASSERT_TRUE(seen.waitFor<GroupInvited>());
    EXPECT_EQ(seen.all<GroupInvited>()[0].groupId, groupId);

    // The first pass leaves the silent member out and expects false in the record, the second
    // sends true. int(silent) also gives the two messages the distinct generations 0 and 1, while
    // the server numbers them 1 and 2.
    for (const bool silent : {false, true}) {
        Json message = object(
            {{"epoch", 1}, {"generation", int(silent)}, {"ciphertext", base64(randomBytes(48))}});
        if (silent)
            message["silent"] = true;
        ASSERT_EQ(backend.call("POST", groupPath + QStringLiteral("/messages"), message, aliceToken)
                      .status,
                  201);
    }
    ASSERT_TRUE(seen.waitFor<MessageArrived>(2));
    EXPECT_EQ(seen.all<MessageArrived>()[0], (MessageArrived{{groupId}, false, 1}));
    EXPECT_EQ(seen.all<MessageArrived>()[1], (MessageArrived{{groupId}, true, 2}));

    // Deletes the second, silent message, so the record must carry 2.
    ASSERT_EQ(backend.call("DELETE", groupPath + QStringLiteral("/messages/2"), nullptr, aliceToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<MessageDeleted>());
    EXPECT_EQ(seen.all<MessageDeleted>()[0], (MessageDeleted{{groupId}, 2}));

    ASSERT_EQ(backend
                  .call("POST", groupPath + QStringLiteral("/commits"),
                        object({{"epoch", 2}, {"payload", base64(randomBytes(32))}}), aliceToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<GroupCommitted>());
    EXPECT_EQ(seen.all<GroupCommitted>()[0].groupId, groupId);

    ASSERT_EQ(backend.call("PATCH", groupPath, object({{"name", "Alps"}}), aliceToken).status, 200);
    ASSERT_TRUE(seen.waitFor<GroupUpdated>());
    EXPECT_EQ(seen.all<GroupUpdated>()[0].groupId, groupId);

    // The end time is kept as text with milliseconds, and the check below parses that same text,
    // so no precision is lost between what was sent and what is compared.
    const QByteArray placeSealed = randomBytes(40);
    const QString until = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs);
    const auto place = backend.call(
        "PUT", groupPath + QStringLiteral("/place"),
        object({{"epoch", 2}, {"sealed", base64(placeSealed)}, {"until", until.toStdString()}}),
        aliceToken);
    ASSERT_EQ(place.status, 200);
    ASSERT_TRUE(seen.waitFor<PlaceLive>());
    const PlaceLive live = seen.all<PlaceLive>()[0];
    EXPECT_EQ(live.groupId, groupId);
    EXPECT_EQ(live.senderDeviceId, aliceDevice);
    EXPECT_EQ(live.epoch, 2);
    EXPECT_EQ(live.sealed, placeSealed);
    // The server sets the sending time, so the expected value comes from its reply and not from
    // the local clock.
    EXPECT_EQ(live.sentAt,
              parseIso(QString::fromStdString(place.json["sentAt"].get<std::string>())));
    EXPECT_EQ(live.until, parseIso(until));

    ASSERT_EQ(
        backend.call("DELETE", groupPath + QStringLiteral("/place"), nullptr, aliceToken).status,
        200);
    ASSERT_TRUE(seen.waitFor<PlaceGone>());
    EXPECT_EQ(seen.all<PlaceGone>()[0], (PlaceGone{{groupId}, aliceDevice}));

    const QByteArray receiptSealed = randomBytes(24);
    // Mode "epoch" is the case in which the record must report accountMode as false.
    ASSERT_EQ(backend
                  .call("PUT", groupPath + QStringLiteral("/receipts"),
                        object({{"epoch", 2},
                                {"mode", "epoch"},
                                {"sealed", base64(receiptSealed)},
                                {"revision", 1},
                                {"version", 0}}),
                        aliceToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<ReceiptRead>());
    const ReceiptRead receipt = seen.all<ReceiptRead>()[0];
    EXPECT_EQ(receipt.groupId, groupId);
    EXPECT_EQ(receipt.deviceId, aliceDevice);
    EXPECT_EQ(receipt.epoch, 2);
    EXPECT_FALSE(receipt.accountMode);
    EXPECT_EQ(receipt.sealed, receiptSealed);

    // Settings and layout belong to an account and not to a group, so these two calls use Bob's
    // own token.
    ASSERT_EQ(backend
                  .call("PUT", QStringLiteral("/receipts/settings"), object({{"enabled", false}}),
                        bobToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<ReceiptSettingsChanged>());
    EXPECT_EQ(seen.all<ReceiptSettingsChanged>()[0], (ReceiptSettingsChanged{{}, false, 1}));

    ASSERT_EQ(backend
                  .call("PUT", QStringLiteral("/archive/layout"),
                        object({{"blob", base64(randomBytes(64))}, {"baseVersion", 0}}), bobToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<LayoutChanged>());
    // The first layout is written over base version 0 and announced as version 1.
    EXPECT_EQ(seen.all<LayoutChanged>()[0], (LayoutChanged{{}, 1}));

    // Comes last because it takes Bob's device out of the group, after which the group steps above
    // could no longer reach him.
    ASSERT_EQ(backend
                  .call("POST", groupPath + QStringLiteral("/commits"),
                        object({{"epoch", 3},
                                {"payload", base64(randomBytes(32))},
                                {"removedDeviceIds", Json::array({bobDevice.toStdString()})}}),
                        aliceToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<GroupRemoved>());
    EXPECT_EQ(seen.all<GroupRemoved>()[0].groupId, groupId);
    // A payload that fails to decode is recorded under the async source, so an empty list shows
    // that the notices above were all understood.
    EXPECT_TRUE(ringLines(CrashSource::async).empty());
}

TEST_F(RealtimeClientTest, SurvivesABackendRestartAndKeepsReceiving)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    signInAs(account.session);
    RealtimeClient client(store, backend.baseUrl());
    Recorder seen(client);
    client.connect();
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));

    backend.stop();
    // Waits until the client has noticed the loss. Otherwise the restart could come first and the
    // second connect would prove less.
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    // Leaves the backend down long enough for reconnect attempts to fail, which the single log
    // line at the end depends on.
    pause(1500ms);
    backend.start();
    // The longer limit leaves room for the client's delay between attempts.
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 2; }, 15s));

    // A second connected signal alone does not show that notices flow again, so one is caused on
    // the new socket.
    ASSERT_EQ(backend
                  .call("PUT", QStringLiteral("/archive/layout"),
                        object({{"blob", base64(randomBytes(16))}, {"baseVersion", 0}}),
                        account.session.accessToken)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<LayoutChanged>());
    EXPECT_EQ(ringLines(CrashSource::realtime).size(), 1u)
        << "the refused attempts while the backend was down say it once";
}

TEST_F(RealtimeClientTest, FollowsATokenRenewalAndTheOldTokenNoLongerMatters)
{
    // Tokens that live 61 s get their renewal notice 1 s after the connect.
    BackendFixture backend({QStringLiteral("--access-ttl-seconds"), QStringLiteral("61")});
    const TestAccount account = backend.registerAccount();
    signInAs(account.session);
    int refreshes = 0;
    // The account is captured by value and handed on by value, because the refresh goes on after
    // the callback has returned its task. The counter is captured by reference and must outlive
    // the client.
    RealtimeClient client(store, backend.baseUrl(), [&backend, this, account, &refreshes] {
        return signInAgain(&backend, &store, account, &refreshes);
    });
    Recorder seen(client);
    client.connect();
    // The second connect is the result of the renewal: the notice starts signInAgain, the replaced
    // session makes the store emit changed(), and the client reopens with the new token.
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 2; }, 10s));
    EXPECT_EQ(refreshes, 1);
    const QString renewed = store.current()->accessToken;
    ASSERT_NE(renewed, account.session.accessToken);

    // Ending the first session closes only sockets still opened with its token.
    ASSERT_EQ(backend
                  .call("POST", QStringLiteral("/auth/logout"),
                        object({{"refreshToken", account.session.refreshToken.toStdString()}}))
                  .status,
              200);
    // Sent with the renewed token after the first session has ended, so the arriving notice shows
    // that the socket no longer hangs on the old one.
    ASSERT_EQ(backend
                  .call("PUT", QStringLiteral("/archive/layout"),
                        object({{"blob", base64(randomBytes(16))}, {"baseVersion", 0}}), renewed)
                  .status,
              200);
    ASSERT_TRUE(seen.waitFor<LayoutChanged>());
    EXPECT_TRUE(client.isConnected());
    // Looks at records of every source, in both the error and the stack text, for the old and the
    // new token.
    for (const auto &record : ring()) {
        for (const QString &token : {account.session.accessToken, renewed}) {
            EXPECT_FALSE(record.error.contains(token));
            EXPECT_FALSE(record.stack.contains(token));
        }
    }
}

TEST_F(RealtimeClientTest, AnExpiredTokenAtConnectAsksForARenewal)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    // Expires the token before the client has seen it, so the very first attempt is refused.
    ASSERT_EQ(backend
                  .call("POST", QStringLiteral("/_test/sessions/expire"),
                        object({{"userId", account.session.userId.toStdString()}}))
                  .status,
              200);
    signInAs(account.session);
    int refreshes = 0;
    RealtimeClient client(store, backend.baseUrl(), [&backend, this, account, &refreshes] {
        return signInAgain(&backend, &store, account, &refreshes);
    });
    Recorder seen(client);
    client.connect();
    // One connect, not two: the refused attempt emits no connected signal, and the count comes
    // from the attempt after the renewal.
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ringLines(CrashSource::realtime),
              std::vector<QString>{RealtimeClient::kConnectErrorPrefix +
                                   QStringLiteral("token_expired")});
}

// connect() is never called here; the store's changed signal is enough to make the client try. No
// refresher is given either, so a refused token stays refused until the test replaces it.
TEST_F(RealtimeClientTest, ConnectErrorsAreRecordedOnceUntilAConnectSucceeds)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    RealtimeClient client(store, backend.baseUrl());
    Recorder seen(client);
    const QString refused = RealtimeClient::kConnectErrorPrefix + QStringLiteral("unauthorized");

    signInAs(sessionWithToken(QStringLiteral("unknown-1")));
    ASSERT_TRUE(waitUntil([&] { return ringLines(CrashSource::realtime).size() == 1; }));
    signInAs(sessionWithToken(QStringLiteral("unknown-2")));
    // The second refusal must leave no line, so the test gives it time to happen and then checks
    // that the list is unchanged.
    pause(500ms);
    EXPECT_EQ(ringLines(CrashSource::realtime), std::vector<QString>{refused});

    signInAs(account.session);
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));
    // The successful connect in between ends the silence, so the same error is recorded a second
    // time.
    signInAs(sessionWithToken(QStringLiteral("unknown-3")));
    ASSERT_TRUE(waitUntil([&] { return ringLines(CrashSource::realtime).size() == 2; }));
    EXPECT_EQ(ringLines(CrashSource::realtime), (std::vector<QString>{refused, refused}));
}

TEST_F(RealtimeClientTest, SignOutClosesTheSocketUntilASessionExistsAgain)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    RealtimeClient client(store, backend.baseUrl());
    Recorder seen(client);
    client.connect();
    EXPECT_FALSE(client.isConnected()) << "no session, no socket";

    signInAs(account.session);
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));
    runTask(store.clear());
    // Checked without waiting: the socket has to be closed by the time clear() has finished.
    EXPECT_FALSE(client.isConnected());
    // An explicit connect() without a session must do nothing, and the long pause would also
    // reveal a late automatic reconnect.
    client.connect();
    pause(1500ms);
    EXPECT_EQ(seen.connects, 1);

    signInAs(account.session);
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 2; }));
    // Announces a change although the session is the same. The client has to compare tokens, or
    // each such signal would drop a working socket.
    emit store.changed();
    pause(300ms);
    EXPECT_EQ(seen.connects, 2) << "the same token keeps its socket";
}

// The address has a scheme the client cannot use, so both attempts fail on the spot and the lines
// can be read without waiting. One comes from connect() and one from the changed signal, which
// shows that the first failure does not stop later tries.
TEST_F(RealtimeClientTest, AnUnusableAddressIsRetriedAtTheNextSessionNotice)
{
    signInAs(sessionWithToken(QStringLiteral("token")));
    RealtimeClient client(store, QUrl(QStringLiteral("ftp://127.0.0.1/api")));
    client.connect();
    emit store.changed();
    EXPECT_EQ(ringLines(CrashSource::realtime).size(), 2u);
}

TEST_F(RealtimeClientTest, RenewalNoticesStartOneRefreshAtATimeAndBadPayloadsStayOut)
{
    FakeEngineIoServer server({});
    signInAs(sessionWithToken(QStringLiteral("token")));
    int refreshes = 0;
    bool gateOpen = false;
    // The refresh stays unfinished until the gate opens, so the requests below arrive while it is
    // still running.
    RealtimeClient client(store, server.baseUrl(), [&refreshes, &gateOpen] {
        ++refreshes;
        return waitUntilOpen(&gateOpen);
    });
    Recorder seen(client);
    client.connect();
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));

    // Three requests for a renewal, one of them without a payload, which together may start one
    // refresh.
    server.emitEvent("session:renew", object({{"expiresAt", "2026-12-31T09:00:00.000Z"}}));
    server.emitEvent("session:closed", object({{"reason", "token"}}));
    server.emitEvent("session:renew", Json());
    // Three malformed messages: not an object, no group id, and a seq given as text. The valid
    // message goes last, so once it arrives the earlier events on the same socket have been
    // handled.
    server.emitEvent("message:new", Json("not an object"));
    server.emitEvent("message:new", object({{"seq", 4}}));
    server.emitEvent("message:new", object({{"groupId", "g1"}, {"seq", "4"}}));
    server.emitEvent("message:new", object({{"groupId", "g2"}, {"seq", 4}}));
    ASSERT_TRUE(seen.waitFor<MessageArrived>());
    EXPECT_EQ(refreshes, 1);
    // Compares the complete list, so a record made from one of the malformed payloads would fail
    // here.
    EXPECT_EQ(seen.records, (std::vector<RealtimeRecord>{MessageArrived{{"g2"}, false, 4}}));
    const auto failures = ringLines(CrashSource::async);
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("FormatException")});

    gateOpen = true;
    // Ten times the 5 ms polling step, so the first refresh has ended before the next notice is
    // sent.
    pause(50ms);
    server.emitEvent("session:closed", object({{"reason", "logout"}}));
    pause(100ms);
    EXPECT_EQ(refreshes, 1) << "only a closed token asks for a renewal";
    // With the earlier refresh finished, a closed token may start a new one.
    server.emitEvent("session:closed", object({{"reason", "token"}}));
    ASSERT_TRUE(waitUntil([&] { return refreshes == 2; }));
}

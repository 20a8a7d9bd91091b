// Two people write to each other through the real local backend while it is restarted twice and
// their realtime sockets are cut at random moments. Each device syncs as the session does: a
// fetch on every new-message notice, and the outbox flushed and the chat fetched on every
// (re)connection. At the end every message is on the server exactly once and in both histories
// exactly once, in seq order and readable. The moments come from a seed printed at the start;
// KIVETA_SOAK_SEED repeats a run.

#include "app/bridge/core_functions.h"
#include "app/chats/group_queries.h"
#include "app/core/guarded_task.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/server/realtime_client.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::BackendFixture;
using kiveta::testing::groupOf;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;
using kiveta::testing::waitUntil;

namespace {

constexpr int kMessagesEach = 2000;
// Between two sends of one device, at random up to this.
constexpr int kMaxPauseMs = 40;
// Sends of both devices, at random up to this, between two socket cuts.
constexpr int kMaxSendsBetweenCuts = 40;
constexpr auto kPhaseTimeout = 60s;

// A running copy of the application for one device: its message store, sync engine and
// realtime socket, over a session store of its own holding the device's session.
struct Peer
{
    Peer(TestDevice &device_, const Session &session, const QUrl &baseUrl)
        : device(device_)
        , store(kiveta::testing::messageStoreOf(device_))
        , storage(kiveta::testing::freshSecureStorage())
        , preferences(QDir(folder.path()).filePath(QStringLiteral("realtime.json")))
        , sessions(storage, preferences)
    {
        SyncEngineSetup setup = kiveta::testing::syncEngineSetupOf(device, store);
        engine = std::make_unique<SyncEngine>(std::move(setup));
        runTask(sessions.replaceSession(session));
        realtime = std::make_unique<RealtimeClient>(sessions, baseUrl);
    }
    ~Peer()
    {
        // The sends and syncs under way hold this peer.
        realtime.reset();
        waitUntil([this] { return !sending && syncsRunning == 0; }, 2min);
        runTask(storage.remove(SessionStore::kEntry));
    }

    void follow(const GroupRecord &chat);
    QList<Message> history() { return runTask(store.latest(group.id, 4 * kMessagesEach)); }
    int outboxSize() { return int(runTask(store.outboxEntries()).size()); }

    TestDevice &device;
    AccountMessageStore store;
    std::unique_ptr<SyncEngine> engine;
    QTemporaryDir folder;
    SecureStorage storage;
    Preferences preferences;
    SessionStore sessions;
    std::unique_ptr<RealtimeClient> realtime;
    GroupRecord group;

    int connects = 0;
    int sent = 0;
    bool sending = false;
    int syncsRunning = 0;
    int unreachable = 0;
    // Failures other than an unreachable or refusing server: each one fails the test.
    QStringList faults;
};

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

void noteFailure(Peer &peer, const std::exception_ptr &error, const char *what)
{
    // What the test expects while the server is down or going down.
    if (isServerOrNetworkFailure(error))
        ++peer.unreachable;
    else
        peer.faults.append(QString::fromLatin1(what) + QStringLiteral(": ") + describe(error));
}

QCoro::Task<void> sync(Peer *peer, bool flush)
{
    ++peer->syncsRunning;
    std::exception_ptr error;
    try {
        if (flush)
            co_await peer->engine->flushGroupQueued(peer->group.id);
        co_await peer->engine->fetchGroup(peer->group);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        noteFailure(*peer, error, "sync");
    --peer->syncsRunning;
}

void Peer::follow(const GroupRecord &chat)
{
    group = chat;
    QObject::connect(realtime.get(), &RealtimeClient::connected, realtime.get(), [this] {
        ++connects;
        spawnGuarded(sync(this, true));
    });
    QObject::connect(realtime.get(), &RealtimeClient::messageArrived, realtime.get(),
                     [this](const MessageArrived &event) {
                         if (event.groupId == group.id)
                             spawnGuarded(sync(this, false));
                     });
    realtime->connect();
}

QCoro::Task<QList<ServerMessage>> listAll(ApiClient &client, QString groupId)
{
    constexpr int kPage = 500;
    MessagesApi api(client);
    QList<ServerMessage> all;
    for (;;) {
        const qint64 after = all.isEmpty() ? 0 : all.last().seq;
        const QList<ServerMessage> page = co_await api.listMessages(groupId, after, kPage);
        all.append(page);
        if (page.size() < kPage)
            break;
    }
    co_return all;
}

QString bodyOf(const QString &who, int index)
{
    return who + QLatin1Char(' ') + QString::number(index);
}

QCoro::Task<void> sendAll(Peer *peer, QString who, std::uint32_t seed)
{
    std::mt19937 random(seed);
    peer->sending = true;
    for (int i = 0; i < kMessagesEach; ++i) {
        MessagePayload payload;
        payload.text = bodyOf(who, i);
        std::exception_ptr error;
        try {
            co_await peer->engine->send(peer->group, std::move(payload));
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            noteFailure(*peer, error, "send");
        ++peer->sent;
        const auto pause = std::chrono::milliseconds(random() % (kMaxPauseMs + 1));
        co_await QCoro::sleepFor(pause);
    }
    peer->sending = false;
}

std::uint32_t soakSeed()
{
    bool given = false;
    const std::uint32_t seed = qEnvironmentVariable("KIVETA_SOAK_SEED").toUInt(&given);
    return given ? seed : std::random_device()();
}

} // namespace

TEST(SyncSoakTest, EveryMessageArrivesOnceThroughServerRestartsAndCutSockets)
{
    const std::uint32_t seed = soakSeed();
    std::printf("soak seed %u (KIVETA_SOAK_SEED=%u repeats this run)\n", seed, seed);
    std::fflush(stdout);
    std::mt19937 random(seed);

    BackendFixture backend;
    TestPerson anna(backend), boris(backend);
    const GroupRecord created =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    runTask(boris.device().engine().processInvites());
    Peer annaPeer(anna.device(), anna.account.session, backend.baseUrl());
    Peer borisPeer(boris.device(), boris.account.session, backend.baseUrl());
    annaPeer.follow(runTask(groupOf(anna.device().client(), created.id)));
    borisPeer.follow(runTask(groupOf(boris.device().client(), created.id)));
    Peer *peers[] = {&annaPeer, &borisPeer};
    ASSERT_TRUE(waitUntil([&] { return annaPeer.connects > 0 && borisPeer.connects > 0; }));

    const auto sent = [&] { return annaPeer.sent + borisPeer.sent; };
    const auto sending = [&] { return annaPeer.sending || borisPeer.sending; };
    spawnGuarded(sendAll(&annaPeer, QStringLiteral("anna"), random()));
    spawnGuarded(sendAll(&borisPeer, QStringLiteral("boris"), random()));

    const int total = 2 * kMessagesEach;
    std::uniform_int_distribution<int> restartMoment(total / 10, total / 2 - 20);
    const int restartsAt[] = {restartMoment(random), total / 2 + restartMoment(random)};
    int restarts = 0;
    int cuts = 0;
    while (sending()) {
        const int mark = sent() + 1 + int(random() % kMaxSendsBetweenCuts);
        ASSERT_TRUE(waitUntil([&] { return sent() >= mark || !sending(); }, kPhaseTimeout));
        if (restarts < 2 && sent() >= restartsAt[restarts]) {
            backend.stop();
            // Both keep sending into their outboxes while the server is away.
            const int before = sent();
            ASSERT_TRUE(waitUntil([&] { return sent() >= before + 6 || !sending(); }, kPhaseTimeout));
            backend.start();
            ++restarts;
            continue;
        }
        nlohmann::json whose = {{"cut", true}};
        if (const auto pick = random() % 3; pick < 2)
            whose["userId"] = peers[pick]->device.userId().toStdString();
        ASSERT_EQ(backend.call("POST", QStringLiteral("/_test/realtime/drop"), whose).status, 200);
        ++cuts;
    }
    std::printf("%d restarts, %d socket cuts, connections %d and %d\n", restarts, cuts,
                annaPeer.connects, borisPeer.connects);
    EXPECT_EQ(restarts, 2);

    // What the outages left in an outbox goes out on a reconnection; the last messages are
    // fetched on their notices.
    ASSERT_TRUE(waitUntil([&] { return annaPeer.syncsRunning == 0 && borisPeer.syncsRunning == 0; },
                          kPhaseTimeout));
    for (Peer *peer : peers)
        runTask(peer->engine->flushGroupQueued(created.id));
    for (Peer *peer : peers)
        EXPECT_TRUE(peer->faults.isEmpty()) << peer->faults.join(QLatin1Char('\n')).toStdString();

    // The server holds each message once.
    std::map<QString, QString> deviceOf{{anna.device().device().id, QStringLiteral("anna")},
                                        {boris.device().device().id, QStringLiteral("boris")}};
    const QList<ServerMessage> onServer = runTask(listAll(anna.device().client(), created.id));
    ASSERT_EQ(onServer.size(), total);
    std::map<QString, int> postedBy;
    for (const ServerMessage &message : onServer)
        ++postedBy[deviceOf[message.senderDeviceId.value_or(QString())]];
    EXPECT_EQ(postedBy[QStringLiteral("anna")], kMessagesEach);
    EXPECT_EQ(postedBy[QStringLiteral("boris")], kMessagesEach);

    // Both histories hold every message once, in seq order, readable, by the device that sent it.
    for (Peer *peer : peers) {
        const std::string who = peer->device.userId().toStdString();
        // An own message posted after messages not yet fetched waits in the outbox for them.
        EXPECT_TRUE(waitUntil([&] { return peer->history().size() >= total && peer->outboxSize() == 0; },
                              kPhaseTimeout))
            << who << " holds " << peer->history().size() << ", outbox " << peer->outboxSize();
        const QList<Message> history = peer->history();
        ASSERT_EQ(history.size(), total) << who;
        QSet<QString> bodies;
        for (qsizetype i = 0; i < history.size(); ++i) {
            const Message &message = history[i];
            ASSERT_EQ(message.seq, i + 1) << who;
            ASSERT_TRUE(message.decrypted) << who << " seq " << message.seq;
            const QString author = deviceOf[message.senderDeviceId];
            EXPECT_TRUE(message.payload.text.startsWith(author + QLatin1Char(' ')))
                << who << " seq " << message.seq << ": " << message.payload.text.toStdString();
            EXPECT_EQ(message.own, message.senderDeviceId == peer->device.device().id) << who;
            bodies.insert(message.payload.text);
        }
        EXPECT_EQ(bodies.size(), total) << who;
    }
    for (Peer *peer : peers)
        std::printf("%s: %d sent, %d outage failures\n", deviceOf[peer->device.device().id].toUtf8().constData(),
                    peer->sent, peer->unreachable);
}

TEST(SyncSoakTest, AnOwnMessageSentBeforeOthersAreFetchedWaitsForTheFetchItsSendStarts)
{
    BackendFixture backend;
    TestPerson anna(backend), boris(backend);
    const GroupRecord created =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    runTask(boris.device().engine().processInvites());
    Peer annaPeer(anna.device(), anna.account.session, backend.baseUrl());
    Peer borisPeer(boris.device(), boris.account.session, backend.baseUrl());
    annaPeer.group = runTask(groupOf(anna.device().client(), created.id));
    borisPeer.group = runTask(groupOf(boris.device().client(), created.id));

    // Anna sends while Boris's message, which came first, is not fetched yet.
    const QString bodies[] = {QStringLiteral("первое"), QStringLiteral("второе"),
                              QStringLiteral("третье")};
    Peer *senders[] = {&annaPeer, &borisPeer, &annaPeer};
    for (int i = 0; i < 3; ++i) {
        MessagePayload payload;
        payload.text = bodies[i];
        runTask(senders[i]->engine->send(senders[i]->group, payload));
    }
    // Her engine fetches on its own what came before her message, with nothing else asking.
    ASSERT_TRUE(waitUntil([&] { return annaPeer.history().size() == 3; }));
    QStringList seen;
    for (const Message &message : annaPeer.history())
        seen.append(QString::number(message.seq) + QLatin1Char(' ') + message.payload.text);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1 первое"), QStringLiteral("2 второе"),
                                 QStringLiteral("3 третье")}));
    EXPECT_EQ(annaPeer.outboxSize(), 0);
}

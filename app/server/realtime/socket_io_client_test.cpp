#include "app/server/realtime/socket_io_client.h"

#include "app/server/realtime/fake_engine_io_server.h"
#include "app/server/realtime/realtime_url.h"
#include "app/testing/run_task.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::FakeEngineIoServer;
using kiveta::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

struct Observed
{
    int connects = 0;
    std::vector<QString> errors;
    std::vector<QString> disconnects;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

nlohmann::json authPayload()
{
    nlohmann::json auth = nlohmann::json::object();
    auth["token"] = "secret-token";
    auth["renews"] = true;
    return auth;
}

std::unique_ptr<SocketIoClient> clientFor(const FakeEngineIoServer &server, Observed &seen)
{
    auto client = std::make_unique<SocketIoClient>(*realtimeUrl(server.baseUrl()),
                                                   kRealtimeNamespace, authPayload());
    QObject::connect(client.get(), &SocketIoClient::connected, client.get(),
                     [&seen] { ++seen.connects; });
    QObject::connect(client.get(), &SocketIoClient::connectError, client.get(),
                     [&seen](const QString &message) { seen.errors.push_back(message); });
    QObject::connect(client.get(), &SocketIoClient::disconnected, client.get(),
                     [&seen](const QString &reason) { seen.disconnects.push_back(reason); });
    QObject::connect(client.get(), &SocketIoClient::eventReceived, client.get(),
                     [&seen](const std::string &name, const nlohmann::json &payload) {
                         seen.events.emplace_back(name, payload);
                     });
    return client;
}

void pause(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

} // namespace

TEST(SocketIoClientTest, HandshakeCarriesTheTokenOnlyInTheConnectPayloadAndAnswersPingsAndAcks)
{
    FakeEngineIoServer server({});
    Observed seen;
    auto client = clientFor(server, seen);
    client->open();
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));
    EXPECT_TRUE(client->isConnected());
    ASSERT_EQ(server.requestUrls.size(), 1u);
    EXPECT_EQ(server.requestUrls[0].path(), QStringLiteral("/socket.io/"));
    EXPECT_EQ(server.requestUrls[0].query(), QStringLiteral("EIO=4&transport=websocket"));
    ASSERT_EQ(server.connectPayloads.size(), 1u);
    EXPECT_EQ(server.connectPayloads[0], authPayload());

    server.sendToAll(QStringLiteral("2"));
    server.sendToAll(QStringLiteral(R"(42/realtime,7["layout:changed",{"version":3}])"));
    server.sendToAll(QStringLiteral(R"(42/other,["layout:changed",{"version":4}])"));
    server.sendToAll(QStringLiteral(R"(42/realtime,["session:renew"])"));
    ASSERT_TRUE(waitUntil([&] { return seen.events.size() == 2 && server.pongs == 1; }));
    EXPECT_EQ(seen.events[0].first, "layout:changed");
    EXPECT_EQ(seen.events[0].second, nlohmann::json::parse(R"({"version":3})"));
    EXPECT_EQ(seen.events[1].first, "session:renew");
    EXPECT_TRUE(seen.events[1].second.is_null());
    EXPECT_TRUE(waitUntil([&] {
        return std::count(server.frames.begin(), server.frames.end(),
                          QStringLiteral("43/realtime,7[]")) == 1;
    }));

    client->close();
    EXPECT_TRUE(waitUntil([&] { return server.frames.back() == QStringLiteral("41/realtime,"); }));
    pause(1600ms);
    EXPECT_EQ(server.connections, 1) << "a closed client stays closed";
}

TEST(SocketIoClientTest, MissingPingsEndTheConnectionAndItComesBack)
{
    FakeEngineIoServer server({400, 300});
    Observed seen;
    auto client = clientFor(server, seen);
    client->open();
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 1; }));

    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, &server,
                     [&] { server.sendToAll(QStringLiteral("2")); });
    pinger.start(100);
    pause(1500ms);
    EXPECT_EQ(server.connections, 1) << "answered pings keep the connection";
    EXPECT_TRUE(seen.disconnects.empty());

    pinger.stop();
    ASSERT_TRUE(waitUntil([&] { return seen.connects == 2; }, 5s));
    ASSERT_EQ(seen.disconnects.size(), 1u);
    EXPECT_EQ(seen.disconnects[0], QStringLiteral("ping timeout"));
    EXPECT_EQ(server.connections, 2);
}

TEST(SocketIoClientTest, ARefusedConnectIsReportedAndNotRetried)
{
    FakeEngineIoServer server({});
    server.refusal = QStringLiteral("unauthorized");
    Observed seen;
    auto client = clientFor(server, seen);
    client->open();
    ASSERT_TRUE(waitUntil([&] { return !seen.errors.empty(); }));
    EXPECT_EQ(seen.errors, std::vector<QString>{QStringLiteral("unauthorized")});
    EXPECT_FALSE(client->isConnected());
    pause(1600ms);
    EXPECT_EQ(server.connections, 1);
}

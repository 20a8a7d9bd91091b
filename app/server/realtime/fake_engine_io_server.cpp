/*
 * Accepts WebSocket clients on a loopback port, greets each with an Engine.IO open packet and
 * records what they send. Incoming frames pass through one handler, which counts pongs and answers
 * connects to the /realtime namespace with success or with the configured refusal. It sends no
 * pings by itself; a test has to push them, like other frames, through sendToAll. The counters and
 * lists are public and only grow, so a test reads them directly.
 */
#include "app/server/realtime/fake_engine_io_server.h"

#include <QWebSocket>

namespace kiveta::testing {

FakeEngineIoServer::FakeEngineIoServer(Handshake handshake)
    : m_handshake(handshake)
    , m_server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode)
{
    // Port 0 lets the system pick a free port, which baseUrl() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *client = m_server.nextPendingConnection()) {
            ++connections;
            requestUrls.push_back(client->requestUrl());
            m_clients.push_back(client);
            QObject::connect(client, &QWebSocket::textMessageReceived, this,
                             [this, client](const QString &frame) { onFrame(client, frame); });
            QObject::connect(client, &QWebSocket::disconnected, this, [this, client] {
                // The pointer leaves the list before the socket is deleted, so sendToAll never
                // meets a dead client.
                std::erase(m_clients, client);
                client->deleteLater();
            });
            nlohmann::json open = nlohmann::json::object();
            open["sid"] = "engine-sid";
            open["upgrades"] = nlohmann::json::array();
            open["pingInterval"] = m_handshake.pingInterval;
            open["pingTimeout"] = m_handshake.pingTimeout;
            open["maxPayload"] = 1000000;
            client->sendTextMessage(QStringLiteral("0") + QString::fromStdString(open.dump()));
        }
    });
}

FakeEngineIoServer::~FakeEngineIoServer()
{
    dropAll();
}

QUrl FakeEngineIoServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort()));
}

void FakeEngineIoServer::onFrame(QWebSocket *client, const QString &frame)
{
    // "4" is an Engine.IO message and "0" a Socket.IO connect, followed by the namespace and a
    // comma.
    static const QString kConnect = QStringLiteral("40/realtime,");
    frames.push_back(frame);
    if (frame == QStringLiteral("3")) {
        ++pongs;
    } else if (frame.startsWith(kConnect)) {
        // A malformed payload is recorded as a discarded JSON value; the connect is still
        // answered.
        connectPayloads.push_back(
            nlohmann::json::parse(frame.mid(kConnect.size()).toStdString(), nullptr, false));
        if (refusal.isEmpty()) {
            client->sendTextMessage(QStringLiteral(R"(40/realtime,{"sid":"socket-sid"})"));
        } else {
            nlohmann::json error = nlohmann::json::object();
            error["message"] = refusal.toStdString();
            client->sendTextMessage(QStringLiteral("44/realtime,") +
                                    QString::fromStdString(error.dump()));
        }
    }
}

void FakeEngineIoServer::sendToAll(const QString &frame)
{
    for (QWebSocket *client : m_clients)
        client->sendTextMessage(frame);
}

void FakeEngineIoServer::emitEvent(const std::string &name, const nlohmann::json &payload)
{
    // An event travels as an array of name and payload, for example
    // 42/realtime,["group:invite",{"groupId":"g1"}].
    const nlohmann::json args = nlohmann::json::array({name, payload});
    sendToAll(QStringLiteral("42/realtime,") + QString::fromStdString(args.dump()));
}

void FakeEngineIoServer::dropAll()
{
    // Loops over a copy because abort() can emit disconnected at once, and that handler erases
    // from m_clients.
    for (QWebSocket *client : std::vector<QWebSocket *>(m_clients))
        client->abort();
}

} // namespace kiveta::testing

#pragma once
// A scripted Engine.IO / Socket.IO server on a loopback port for tests that need what the real
// backend cannot be made to do on cue: odd handshakes, silence instead of pings, repeated
// notices and malformed payloads.

#include <QObject>
#include <QUrl>
#include <QWebSocketServer>
#include <nlohmann/json.hpp>

#include <vector>

class QWebSocket;

namespace kiveta::testing {

class FakeEngineIoServer : public QObject
{
    Q_OBJECT
public:
    struct Handshake
    {
        int pingInterval = 25000;
        int pingTimeout = 20000;
    };

    explicit FakeEngineIoServer(Handshake handshake);
    ~FakeEngineIoServer() override;

    // A REST base URL whose host is this server.
    QUrl baseUrl() const;

    void sendToAll(const QString &frame);
    void emitEvent(const std::string &name, const nlohmann::json &payload);
    void dropAll();

    int connections = 0;
    int pongs = 0;
    // Every text frame the clients sent.
    std::vector<QString> frames;
    std::vector<QUrl> requestUrls;
    std::vector<nlohmann::json> connectPayloads;
    // When set, every namespace connect is answered with this connect error.
    QString refusal;

private:
    void onFrame(QWebSocket *client, const QString &frame);

    Handshake m_handshake;
    QWebSocketServer m_server;
    std::vector<QWebSocket *> m_clients;
};

} // namespace kiveta::testing

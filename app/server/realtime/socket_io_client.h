#pragma once
// A Socket.IO (protocol 5) client for one namespace over an Engine.IO (protocol 4) WebSocket
// connection: the open handshake, answering the server's pings and treating missing ones as a
// dead connection, the namespace connect with its auth payload, events with their acks, and
// reconnection with backoff after the connection is lost. A connection the server refuses or
// ends on purpose is not retried: the owner decides, usually with a new token.

#include "app/core/network_module.h"
#include "app/server/realtime/reconnect_backoff.h"
#include "app/server/realtime/socket_io_packet.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace kiveta {

class SocketIoClient : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHandshakeTimeout{20000};

    // `endpoint` is the full WebSocket URL of the handshake; `auth` travels only in the
    // namespace connect packet.
    SocketIoClient(QUrl endpoint, std::string nsp, nlohmann::json auth, QObject *parent = nullptr);
    ~SocketIoClient() override;

    void open();
    // Leaves the namespace and closes the connection; no reconnection follows.
    void close();
    bool isConnected() const { return m_state == State::connected; }

signals:
    void connected();
    // The server refused the namespace connect, or an attempt failed before it was accepted.
    void connectError(const QString &message);
    void disconnected(const QString &reason);
    // The first argument of the event; null when it has none.
    void eventReceived(const std::string &name, const nlohmann::json &payload);

private:
    enum class State { idle, opening, joining, connected, waiting, ended };

    void startAttempt();
    void onText(const QString &text);
    void onOpenPacket(std::string_view data);
    void onPacket(const SocketIoPacket &packet);
    void onTransportFailed(const QString &reason);
    void end();
    void dropSocket();
    void send(const std::string &text);
    void sendPacket(SocketIoPacket packet);

    QUrl m_endpoint;
    std::string m_nsp;
    nlohmann::json m_auth;
    std::unique_ptr<net::WebSocketLink> m_socket;
    QTimer m_heartbeat;
    QTimer m_handshake;
    QTimer m_retry;
    ReconnectBackoff m_backoff;
    State m_state = State::idle;
};

} // namespace kiveta

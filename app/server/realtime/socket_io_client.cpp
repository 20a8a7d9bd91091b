#include "app/server/realtime/socket_io_client.h"

namespace kiveta {

namespace {
// Engine.IO packet types, the first character of every text frame.
constexpr char kOpen = '0';
constexpr char kClose = '1';
constexpr char kPing = '2';
constexpr char kPong = '3';
constexpr char kMessage = '4';
} // namespace

SocketIoClient::SocketIoClient(QUrl endpoint, std::string nsp, nlohmann::json auth, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
    , m_nsp(std::move(nsp))
    , m_auth(std::move(auth))
{
    m_heartbeat.setSingleShot(true);
    m_handshake.setSingleShot(true);
    m_retry.setSingleShot(true);
    QObject::connect(&m_heartbeat, &QTimer::timeout, this,
                     [this] { onTransportFailed(QStringLiteral("ping timeout")); });
    QObject::connect(&m_handshake, &QTimer::timeout, this,
                     [this] { onTransportFailed(QStringLiteral("timeout")); });
    QObject::connect(&m_retry, &QTimer::timeout, this, &SocketIoClient::startAttempt);
}

SocketIoClient::~SocketIoClient()
{
    dropSocket();
}

void SocketIoClient::open()
{
    if (m_state == State::idle)
        startAttempt();
}

void SocketIoClient::close()
{
    if (m_state == State::connected)
        sendPacket({SocketIoPacketType::disconnect, m_nsp, std::nullopt, std::nullopt});
    end();
}

void SocketIoClient::startAttempt()
{
    dropSocket();
    m_state = State::opening;
    m_socket = net::networkModule().newWebSocket(
        {.text = [this](const QString &text) { onText(text); },
         .ended = [this](const QString &reason) { onTransportFailed(reason); }});
    m_handshake.start(kHandshakeTimeout);
    m_socket->open(m_endpoint);
}

void SocketIoClient::onText(const QString &text)
{
    const std::string frame = text.toStdString();
    if (frame.empty())
        return;
    const std::string_view data = std::string_view(frame).substr(1);
    switch (frame[0]) {
    case kOpen:
        onOpenPacket(data);
        break;
    case kClose:
        onTransportFailed(QStringLiteral("transport close"));
        break;
    case kPing:
        send(kPong + std::string(data));
        m_heartbeat.start();
        break;
    case kMessage:
        if (const auto packet = decodeSocketIoPacket(data))
            onPacket(*packet);
        break;
    default:
        break;
    }
}

void SocketIoClient::onOpenPacket(std::string_view data)
{
    if (m_state != State::opening)
        return;
    const auto handshake = nlohmann::json::parse(data, nullptr, false);
    if (!handshake.is_object() || !handshake.value("pingInterval", nlohmann::json()).is_number() ||
        !handshake.value("pingTimeout", nlohmann::json()).is_number()) {
        onTransportFailed(QStringLiteral("bad handshake"));
        return;
    }
    // The server pings every interval and allows the timeout for the answer; a ping that does
    // not come within both means the connection is dead even if TCP has not noticed.
    const qint64 window =
        handshake["pingInterval"].get<qint64>() + handshake["pingTimeout"].get<qint64>();
    if (window <= 0) {
        onTransportFailed(QStringLiteral("bad handshake"));
        return;
    }
    m_heartbeat.setInterval(std::chrono::milliseconds(window));
    m_heartbeat.start();
    m_state = State::joining;
    sendPacket({SocketIoPacketType::connect, m_nsp, std::nullopt, m_auth});
}

void SocketIoClient::onPacket(const SocketIoPacket &packet)
{
    if (packet.nsp != m_nsp)
        return;
    switch (packet.type) {
    case SocketIoPacketType::connect:
        if (m_state != State::joining)
            return;
        m_state = State::connected;
        m_handshake.stop();
        m_backoff.reset();
        emit connected();
        break;
    case SocketIoPacketType::connectError: {
        if (m_state != State::joining)
            return;
        const nlohmann::json &data = *packet.data;
        const auto message = data.is_string() ? data : data.value("message", nlohmann::json());
        end();
        emit connectError(message.is_string() ? QString::fromStdString(message.get<std::string>())
                                              : QStringLiteral("refused"));
        break;
    }
    case SocketIoPacketType::disconnect:
        if (m_state != State::connected)
            return;
        end();
        emit disconnected(QStringLiteral("io server disconnect"));
        break;
    case SocketIoPacketType::event:
        if (m_state != State::connected)
            return;
        if (packet.ackId)
            sendPacket({SocketIoPacketType::ack, m_nsp, packet.ackId, nlohmann::json::array()});
        emit eventReceived((*packet.data)[0].get<std::string>(),
                           packet.data->size() > 1 ? (*packet.data)[1] : nlohmann::json());
        break;
    case SocketIoPacketType::ack:
        break;
    }
}

void SocketIoClient::onTransportFailed(const QString &reason)
{
    if (m_state != State::opening && m_state != State::joining && m_state != State::connected)
        return;
    const bool wasConnected = m_state == State::connected;
    dropSocket();
    m_state = State::waiting;
    m_retry.start(m_backoff.next());
    // Signalled last: a receiver may close this client from its handler.
    if (wasConnected)
        emit disconnected(reason);
    else
        emit connectError(reason);
}

void SocketIoClient::end()
{
    dropSocket();
    m_retry.stop();
    m_state = State::ended;
}

void SocketIoClient::dropSocket()
{
    m_heartbeat.stop();
    m_handshake.stop();
    m_socket.reset();
}

void SocketIoClient::send(const std::string &text)
{
    if (m_socket)
        m_socket->sendText(QString::fromStdString(text));
}

void SocketIoClient::sendPacket(SocketIoPacket packet)
{
    send(kMessage + encodeSocketIoPacket(packet));
}

} // namespace kiveta

#include "app/server/realtime_client.h"

#include "app/core/app_exceptions.h"
#include "app/core/guarded_task.h"
#include "app/server/realtime/realtime_event_decoder.h"
#include "app/server/realtime/realtime_url.h"
#include "app/server/realtime/socket_io_client.h"

namespace kiveta {

namespace {

std::optional<QString> currentToken(const SessionStore &store)
{
    const auto &session = store.current();
    if (!session || session->accessToken.isEmpty())
        return std::nullopt;
    return session->accessToken;
}

// The server refuses an expired token at connect time; a renewal gives the socket a new one.
constexpr char kTokenExpired[] = "token_expired";

struct Publisher
{
    RealtimeClient *client;
    void operator()(const MessageArrived &e) const { emit client->messageArrived(e); }
    void operator()(const MessageDeleted &e) const { emit client->messageDeleted(e); }
    void operator()(const GroupCommitted &e) const { emit client->groupCommitted(e); }
    void operator()(const GroupInvited &e) const { emit client->groupInvited(e); }
    void operator()(const GroupRemoved &e) const { emit client->groupRemoved(e); }
    void operator()(const GroupUpdated &e) const { emit client->groupUpdated(e); }
    void operator()(const PlaceLive &e) const { emit client->placeLive(e); }
    void operator()(const PlaceGone &e) const { emit client->placeGone(e); }
    void operator()(const ReceiptRead &e) const { emit client->receiptRead(e); }
    void operator()(const ReceiptSettingsChanged &e) const
    {
        emit client->receiptSettingsChanged(e);
    }
    void operator()(const LayoutChanged &e) const { emit client->layoutChanged(e); }
};

// Owns a copy of the operation, so the callable outlives the refresh it started; a failure
// thrown before the first suspension lands in the task like any other.
QCoro::Task<void> runRefresh(RealtimeClient::RefreshSession refresh)
{
    co_await refresh();
}

} // namespace

RealtimeClient::RealtimeClient(SessionStore &sessionStore, QUrl baseUrl,
                               RefreshSession refreshSession, QObject *parent)
    : QObject(parent)
    , m_sessionStore(sessionStore)
    , m_baseUrl(std::move(baseUrl))
    , m_refreshSession(std::move(refreshSession))
{
    QObject::connect(&m_sessionStore, &SessionStore::changed, this, &RealtimeClient::followSession);
}

RealtimeClient::~RealtimeClient()
{
    disconnect();
}

void RealtimeClient::connect()
{
    if (m_socket)
        return;
    const auto token = currentToken(m_sessionStore);
    if (!token)
        return;
    const auto url = realtimeUrl(m_baseUrl);
    if (!url) {
        // Nothing is remembered, so the next session notice tries again.
        spawnGuarded(m_diagnostics.reportError(
            kConnectErrorPrefix + QStringLiteral("unusable address"), CrashSource::realtime));
        return;
    }
    nlohmann::json auth = nlohmann::json::object();
    auth["token"] = token->toStdString();
    auth["renews"] = true;
    auto *socket = new SocketIoClient(*url, kRealtimeNamespace, std::move(auth), this);
    QObject::connect(socket, &SocketIoClient::connected, this, &RealtimeClient::onConnected);
    QObject::connect(socket, &SocketIoClient::connectError, this, &RealtimeClient::onConnectError);
    QObject::connect(socket, &SocketIoClient::eventReceived, this, &RealtimeClient::onEvent);
    m_socket = socket;
    m_connectedToken = token;
    socket->open();
}

void RealtimeClient::disconnect()
{
    m_connectedToken.reset();
    if (!m_socket)
        return;
    SocketIoClient *socket = m_socket;
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    // Later, since this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void RealtimeClient::restartRealtime()
{
    disconnect();
    connect();
}

bool RealtimeClient::isConnected() const
{
    return m_socket && m_socket->isConnected();
}

void RealtimeClient::followSession()
{
    const auto token = currentToken(m_sessionStore);
    if (!token)
        disconnect();
    else if (token != m_connectedToken)
        restartRealtime();
}

void RealtimeClient::onConnected()
{
    m_lastConnectError.reset();
    emit connected();
}

void RealtimeClient::onConnectError(const QString &message)
{
    // An hour offline repeats one failure every few seconds; one line says it.
    if (message != m_lastConnectError) {
        m_lastConnectError = message;
        spawnGuarded(
            m_diagnostics.reportError(kConnectErrorPrefix + message, CrashSource::realtime));
    }
    if (message == QLatin1String(kTokenExpired))
        renewSession();
}

void RealtimeClient::onEvent(const std::string &name, const nlohmann::json &payload)
{
    if (name == "session:renew") {
        renewSession();
        return;
    }
    if (name == "session:closed") {
        if (payload.is_object() && payload.value("reason", nlohmann::json()) == "token")
            renewSession();
        return;
    }
    std::optional<RealtimeRecord> record;
    try {
        record = decodeRealtimeEvent(name, payload);
    } catch (const FormatException &e) {
        spawnGuarded(
            m_diagnostics.recordError(std::current_exception(), CrashSource::async, e.message));
        return;
    }
    if (record)
        publish(*record);
}

void RealtimeClient::publish(const RealtimeRecord &record)
{
    std::visit(Publisher{this}, record);
}

void RealtimeClient::renewSession()
{
    if (m_refreshing || !m_refreshSession)
        return;
    m_refreshing = true;
    spawnFor(
        this, runRefresh(m_refreshSession), [this] { m_refreshing = false; }, CrashSource::session);
}

} // namespace kiveta

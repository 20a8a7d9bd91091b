#pragma once
// The realtime connection to the backend for the whole run. It follows the session store:
// connected while a session with an access token exists, reconnected when the token changes,
// closed at sign-out. Each notice is decoded into its record and published on the signal of its
// type; notices that ask for a session renewal call the refresh operation, one at a time.

#include "app/core/crash_log.h"
#include "app/server/realtime/realtime_event.h"
#include "app/server/session_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace kiveta {

class SocketIoClient;

class RealtimeClient : public QObject
{
    Q_OBJECT
public:
    using RefreshSession = std::function<QCoro::Task<void>()>;

    // `baseUrl` is the REST base URL; the realtime endpoint is derived from its host.
    RealtimeClient(SessionStore &sessionStore, QUrl baseUrl, RefreshSession refreshSession = {},
                   QObject *parent = nullptr);
    ~RealtimeClient() override;

    // Opens the socket unless one is open or no access token exists.
    void connect();
    // Closes the socket and forgets it and the token it was opened with.
    void disconnect();
    // After a token change, or when the session's device changed.
    void restartRealtime();

    bool isConnected() const;

    static inline const QString kConnectErrorPrefix = QStringLiteral("соединение не встало: ");

signals:
    // One per successful connect, reconnections included.
    void connected();
    void messageArrived(const kiveta::MessageArrived &event);
    void messageDeleted(const kiveta::MessageDeleted &event);
    void groupCommitted(const kiveta::GroupCommitted &event);
    void groupInvited(const kiveta::GroupInvited &event);
    void groupRemoved(const kiveta::GroupRemoved &event);
    void groupUpdated(const kiveta::GroupUpdated &event);
    void placeLive(const kiveta::PlaceLive &event);
    void placeGone(const kiveta::PlaceGone &event);
    void receiptRead(const kiveta::ReceiptRead &event);
    void receiptSettingsChanged(const kiveta::ReceiptSettingsChanged &event);
    void layoutChanged(const kiveta::LayoutChanged &event);

private:
    void followSession();
    void onConnected();
    void onConnectError(const QString &message);
    void onEvent(const std::string &name, const nlohmann::json &payload);
    void publish(const RealtimeRecord &record);
    void renewSession();

    SessionStore &m_sessionStore;
    QUrl m_baseUrl;
    RefreshSession m_refreshSession;
    QPointer<SocketIoClient> m_socket;
    std::optional<QString> m_connectedToken;
    std::optional<QString> m_lastConnectError;
    bool m_refreshing = false;
    CrashLog m_diagnostics;
};

} // namespace kiveta

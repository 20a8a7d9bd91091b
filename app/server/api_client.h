#pragma once
// The single gateway to the backend's REST interface: a plain client (session calls, retries)
// and an authorised one that adds the bearer token and, on 401, refreshes the session once per
// generation and repeats the request once.

#include "app/core/crash_log.h"
#include "app/server/http_client.h"
#include "app/server/session_store.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class SharedSessionRefresh;

class ApiClient : public QObject
{
    Q_OBJECT
public:
    using Refresher = std::function<QCoro::Task<Session>(Session)>;

    ApiClient(SessionStore &sessionStore, QUrl baseUrl, QObject *parent = nullptr);
    ~ApiClient() override;

    QUrl baseUrl() const { return m_transport.baseUrl(); }
    SessionStore &sessionStore() const { return m_sessionStore; }
    // The signed refresh; set once the native keys are available.
    void setRefresher(Refresher refresher) { m_refresher = std::move(refresher); }

    // Version and platform headers only.
    QCoro::Task<HttpReply> sendPlain(HttpRequest request);
    // Bearer token, and one refresh-and-repeat on 401.
    QCoro::Task<HttpReply> sendAuthorised(HttpRequest request);

    // A refresh asked for from outside (the realtime connection); never fails.
    QCoro::Task<void> refreshSessionNow();
    // Single flight per session generation.
    QCoro::Task<Session> refreshOnce(Session session);

private:
    void addAppHeaders(HttpRequest &request, std::optional<QByteArray> &versionText, bool &loadStarted);
    QCoro::Task<HttpReply> handleUnauthorized(HttpFailure failure);
    QCoro::Task<HttpReply> retryWithSession(HttpFailure failure, Session session);
    void logUnauthorized(const HttpRequest &request, const QString &stage,
                         std::exception_ptr error = nullptr) const;

    SessionStore &m_sessionStore;
    HttpTransport m_transport;
    Refresher m_refresher;
    CrashLog m_diagnostics;
    std::optional<QByteArray> m_plainVersion;
    bool m_plainVersionLoading = false;
    std::optional<QByteArray> m_authorisedVersion;
    bool m_authorisedVersionLoading = false;
    std::shared_ptr<SharedSessionRefresh> m_inFlight;
    qint64 m_inFlightGeneration = -1;
};

} // namespace kiveta

#pragma once
// The session calls under "/auth/...", made through the plain client (no bearer token).

#include "app/server/api_client.h"
#include "app/server/native_keys.h"
#include "app/server/session.h"

#include <QByteArray>
#include <QString>

namespace kiveta {

struct KdfParams
{
    QString salt;
    QString algorithm;
    qint64 memoryKiB = 0;
    qint64 iterations = 0;
    qint64 parallelism = 0;
    qint64 length = 0;
};

class AuthApi
{
public:
    explicit AuthApi(ApiClient &client)
        : m_client(client)
    {
    }

    // POST whose reply is a session record.
    QCoro::Task<Session> postForSession(QString path, nlohmann::ordered_json body);
    QCoro::Task<KdfParams> fetchKdfParams(QString email);

private:
    ApiClient &m_client;
};

// The signed refresh of a session: a proof key made on first use, a request id stored before the
// request goes out, so a lost answer is repeated with the same id and signature input.
class TokenRefresher
{
public:
    TokenRefresher(SessionStore &sessionStore, AuthApi &authApi, NativeKeys keys)
        : m_sessionStore(sessionStore)
        , m_authApi(authApi)
        , m_keys(std::move(keys))
    {
    }
    QCoro::Task<Session> refresh(Session session);

private:
    SessionStore &m_sessionStore;
    AuthApi &m_authApi;
    NativeKeys m_keys;
};

// The signed input of a refresh: domain tag, SHA-256 of the refresh token (hex), ":", request id.
QByteArray refreshProofMessage(const QString &refreshToken, const QString &requestId);
QString newRefreshRequestId();

} // namespace kiveta

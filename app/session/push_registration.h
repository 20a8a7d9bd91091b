#pragma once
// The push token of this installation on the backend: registered at the end of a session start,
// re-registered when the platform's provider hands out a new one, and deleted at sign-out. The
// desktop has no push service, so its provider yields no token and nothing is ever sent.

#include "app/server/api_client.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

namespace kiveta {

// The platform's push provider: the current token and the refreshed ones.
class PushProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;

signals:
    void tokenRefreshed(const QString &token);
};

// This desktop's provider: there is no push service to give a token.
class DesktopPushProvider : public PushProvider
{
    Q_OBJECT
public:
    using PushProvider::PushProvider;
    QCoro::Task<std::optional<QString>> currentToken() override;
};

class PushTokensApi
{
public:
    explicit PushTokensApi(ApiClient &client)
        : m_client(&client)
    {}

    // Failures as ApiException.
    QCoro::Task<void> registerToken(QString token) const;
    QCoro::Task<void> deleteToken(QString token) const;

private:
    ApiClient *m_client;
};

class PushRegistration
{
public:
    // The provider must outlive the registration.
    PushRegistration(PushTokensApi api, PushProvider &provider)
        : m_api(api)
        , m_provider(&provider)
    {}
    ~PushRegistration() { stopTokenWatch(); }
    PushRegistration(const PushRegistration &) = delete;
    PushRegistration &operator=(const PushRegistration &) = delete;

    bool watching() const { return bool(m_tokenWatch); }
    // Subscribes once; a refreshed token is registered, its failures dropped.
    void watchTokens();
    // The session's token step: the current token, when there is one, is registered; the
    // registration's failure goes to the caller.
    QCoro::Task<void> registerToken();
    void stopTokenWatch();
    // Sign-out: the watch ends and the current token, when there is one, is deleted on the
    // server. Never fails.
    QCoro::Task<void> unregisterPush();

private:
    PushTokensApi m_api;
    PushProvider *m_provider;
    QMetaObject::Connection m_tokenWatch;
};

} // namespace kiveta

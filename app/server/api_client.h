#pragma once
// The HTTP clients of the backend: a plain one and an authorised one on the same base URL,
// both reading the current session from the session store.

#include "app/server/session_store.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

namespace kiveta {

class ApiClient : public QObject
{
    Q_OBJECT
public:
    ApiClient(SessionStore &sessionStore, QUrl baseUrl, QObject *parent = nullptr);

    QUrl baseUrl() const { return m_baseUrl; }
    SessionStore &sessionStore() const { return m_sessionStore; }
    QNetworkAccessManager &network() { return m_network; }

private:
    SessionStore &m_sessionStore;
    QUrl m_baseUrl;
    QNetworkAccessManager m_network;
};

} // namespace kiveta

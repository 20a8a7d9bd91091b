#pragma once
// The realtime connection to the backend; it follows the session of the session store and
// connects only while a session with an access token exists.

#include "app/server/session_store.h"

#include <QObject>
#include <QUrl>

namespace kiveta {

class RealtimeClient : public QObject
{
    Q_OBJECT
public:
    RealtimeClient(SessionStore &sessionStore, QUrl baseUrl, QObject *parent = nullptr);

    // Connects only when a session with an access token is present; returns whether it started.
    bool connect();

private:
    SessionStore &m_sessionStore;
    QUrl m_baseUrl;
};

} // namespace kiveta

#include "app/server/realtime_client.h"

namespace kiveta {

RealtimeClient::RealtimeClient(SessionStore &sessionStore, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_sessionStore(sessionStore)
    , m_baseUrl(std::move(baseUrl))
{
}

bool RealtimeClient::connect()
{
    // The event transport is not part of this build yet, so no connection is started.
    return false;
}

} // namespace kiveta

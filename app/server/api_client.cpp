#include "app/server/api_client.h"

namespace kiveta {

ApiClient::ApiClient(SessionStore &sessionStore, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_sessionStore(sessionStore)
    , m_baseUrl(std::move(baseUrl))
{
    // Redirects are never followed blindly: the bearer token must stay on the backend's origin.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network.setStrictTransportSecurityEnabled(true);
}

} // namespace kiveta

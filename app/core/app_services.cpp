/*
 * Wires the API client, session store and keys together, then gives the client a way to renew its
 * session.
 */
#include "app/core/app_services.h"

#include "app/server/api_client.h"

namespace kiveta {

AppServices::AppServices(ApiClient &apiClient_, SessionStore &sessionStore_, Preferences &preferences_,
                         NativeKeys keys_)
    : apiClient(apiClient_)
    , sessionStore(sessionStore_)
    , preferences(preferences_)
    , keys(std::move(keys_))
    , authApi(apiClient_)
    , refresher(sessionStore_, authApi, keys)
    , accountAuth(authApi, sessionStore_, preferences_, keys)
{
    // The callback holds this, so the bundle must stay at its address while the client can call
    // it.
    apiClient.setRefresher([this](Session session) { return refresher.refresh(std::move(session)); });
}

} // namespace kiveta

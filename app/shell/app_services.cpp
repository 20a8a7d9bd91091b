/*
 * Wires the server services together in the order the members are declared, each taking references
 * to those built before it. Two callbacks capture `this`, so the bundle must stay at one address.
 */
#include "app/shell/app_services.h"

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
    , archiveEnvelope(apiClient_, authApi, sessionStore_, preferences_, keys, archiveKeySlots())
    , accountAuth(authApi, sessionStore_, preferences_, keys,
                  [this](PasswordKeys derived) { return archiveEnvelope.openArchiveKeyEnvelope(std::move(derived)); })
{
    // Installed last, once the refresher it calls exists; the API client must not call it after
    // this bundle is gone.
    apiClient.setRefresher([this](Session session) { return refresher.refresh(std::move(session)); });
}

} // namespace kiveta

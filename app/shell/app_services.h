#pragma once
// The services bundle built once at start from the API client and the session store.

#include "app/core/crash_log.h"
#include "app/messaging/archive/archive_key_envelope.h"
#include "app/server/account_auth.h"
#include "app/server/auth_api.h"
#include "app/server/native_keys.h"
#include "app/session/push_registration.h"
#include "app/core/secure_storage.h"

namespace kiveta {

class ApiClient;
class Preferences;
class RealtimeClient;
class SessionStore;

class AppServices
{
public:
    AppServices(ApiClient &apiClient, SessionStore &sessionStore, Preferences &preferences,
                NativeKeys keys);

    ApiClient &apiClient;
    SessionStore &sessionStore;
    Preferences &preferences;
    NativeKeys keys;
    AuthApi authApi;
    TokenRefresher refresher;
    ArchiveKeyEnvelope archiveEnvelope;
    AccountAuth accountAuth;
    CrashLog diagnostics;
    // Where the account's keys live; the run's own storage once the run has made it.
    SecureStorage storage;
    // None until the run has connected it.
    RealtimeClient *realtimeClient = nullptr;
    DesktopPushProvider pushProvider;
};

} // namespace kiveta

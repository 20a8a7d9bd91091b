#pragma once
// The services bundle built once at start from the API client and the session store.

#include "app/core/crash_log.h"

namespace kiveta {

class ApiClient;
class SessionStore;

struct AppServices
{
    ApiClient &apiClient;
    SessionStore &sessionStore;
    CrashLog diagnostics;
};

} // namespace kiveta

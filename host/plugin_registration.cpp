#include "host/plugin_registration.h"

#include "engine/engine.h"
#include "host/plugins/screen_info_plugin.h"
#include "host/plugins/secure_storage_plugin.h"
#include "host/plugins/window_plugin.h"

namespace kiveta::host {

void registerAllPlugins(engine::Engine &engine, HostWindow &window,
                        SecretServiceWarmUp &secretService)
{
    // Order of the full set: deep links, file dialogs, push core, secure storage, picture
    // gallery, location, clipboard, screen info, sharing, tray, URL opener, window. This build
    // carries the secure storage, screen info and window plugins; the others join as the
    // application comes to use them.
    registerSecureStoragePlugin(engine.registrar(QStringLiteral("secure_storage")), secretService);
    registerScreenInfoPlugin(engine.registrar(QStringLiteral("screen_info")));
    registerWindowPlugin(engine.registrar(QStringLiteral("window")), window);
}

} // namespace kiveta::host

#include "host/plugin_registration.h"

#include "engine/engine.h"
#include "host/plugins/deep_link_plugin.h"
#include "host/plugins/notifications_plugin.h"
#include "host/plugins/screen_info_plugin.h"
#include "host/plugins/secure_storage_plugin.h"
#include "host/plugins/tray_plugin.h"
#include "host/plugins/window_plugin.h"

namespace kiveta::host {

void registerAllPlugins(engine::Engine &engine, HostWindow &window,
                        SecretReadAhead *secrets, SingleInstance &instance,
                        QStringList links)
{
    // Order of the full set: deep links, file dialogs, push core, secure storage, picture
    // gallery, location, notifications, clipboard, screen info, sharing, tray, URL opener,
    // window. This build carries the deep links, secure storage, notifications, screen info,
    // tray and window plugins; the others join as the application comes to use them. This desktop
    // has no push provider and no share handler: the application's defaults stand for them.
    registerDeepLinkPlugin(engine.registrar(QStringLiteral("deep_links")), instance,
                           std::move(links));
    registerSecureStoragePlugin(engine.registrar(QStringLiteral("secure_storage")), secrets);
    registerNotificationsPlugin(engine.registrar(QStringLiteral("notifications")));
    registerScreenInfoPlugin(engine.registrar(QStringLiteral("screen_info")));
    registerTrayPlugin(engine.registrar(QStringLiteral("tray")), window);
    registerWindowPlugin(engine.registrar(QStringLiteral("window")), window);
}

} // namespace kiveta::host

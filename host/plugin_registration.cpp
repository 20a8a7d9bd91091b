#include "host/plugin_registration.h"

#include "engine/engine.h"
#include "host/plugins/window_plugin.h"

namespace kiveta::host {

void registerAllPlugins(engine::Engine &engine, HostWindow &window)
{
    // Order of the full set: deep links, file dialogs, push core, secure storage, picture
    // gallery, location, clipboard, screen info, sharing, tray, URL opener, window. This build
    // carries the window plugin; the others join as the application comes to use them.
    registerWindowPlugin(engine.registrar(QStringLiteral("window")), window);
}

} // namespace kiveta::host

#pragma once
// Window control for the application on channel "kiveta/window": readiness, minimum size,
// showing the window, hiding it on close while a tray can bring it back ("setPreventClose"), and
// closing it for good, which ends the program ("destroy").

#include "engine/engine.h"

namespace kiveta::host {

class HostWindow;

void registerWindowPlugin(engine::PluginRegistrar registrar, HostWindow &window);

} // namespace kiveta::host

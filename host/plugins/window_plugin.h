#pragma once
// Window control for the application: readiness, minimum size and showing the window.

#include "engine/engine.h"

namespace kiveta::host {

class HostWindow;

void registerWindowPlugin(engine::PluginRegistrar registrar, HostWindow &window);

} // namespace kiveta::host

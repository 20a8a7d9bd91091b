#pragma once
// What the application asks about the screen and the desktop's look; so far whether the desktop
// prefers a dark colour scheme ("prefersDark", a bool), read on a pool thread so that the UI
// thread never waits for the desktop.

#include "engine/engine.h"

namespace kiveta::host {

void registerScreenInfoPlugin(engine::PluginRegistrar registrar);

} // namespace kiveta::host

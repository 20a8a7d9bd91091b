#pragma once
// The tray icon for the application on channel "kiveta/tray": "setIcon" (a picture's path inside
// the data folder), "setToolTip", "setContextMenu" (a list of maps with "key" and "label"; a map
// without a key is a separator) and "destroy". The icon goes up on the desktop after the first
// frame. Clicks come back on the application's channel "kiveta/tray_events" as "iconClicked" and
// "menuItemClicked" (the entry's key); with nobody listening they are dropped. The window asks
// this tray whether closing may hide it.

#include "engine/engine.h"

namespace kiveta::host {

class HostWindow;

void registerTrayPlugin(engine::PluginRegistrar registrar, HostWindow &window);

} // namespace kiveta::host

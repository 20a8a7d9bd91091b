#pragma once
// Loads the network module from a folder. Without it (a broken installation) every request fails
// as a lost connection would, so the screens say the server cannot be reached instead of the
// program ending.

#include "app/core/network_module.h"

#include <QString>

namespace kiveta::net {

inline constexpr char kNetworkModuleFile[] = "libapp_network.so";

// Once per process: the module stays loaded.
NetworkModule &loadNetworkModule(const QString &folder);

} // namespace kiveta::net

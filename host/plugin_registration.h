#pragma once
// Registers the host's platform plugins with the engine, in their fixed order.

#include <QStringList>

namespace kiveta::engine {
class Engine;
}

namespace kiveta::host {

class HostWindow;
class SecretServiceWarmUp;
class SingleInstance;

// `links`: the program's own links on the command line.
void registerAllPlugins(engine::Engine &engine, HostWindow &window,
                        SecretServiceWarmUp &secretService, SingleInstance &instance,
                        QStringList links);

} // namespace kiveta::host

#pragma once
// Registers the host's platform plugins with the engine, in their fixed order.

#include <QStringList>

namespace kiveta::engine {
class Engine;
}

namespace kiveta::host {

class HostWindow;
class SecretReadAhead;
class SingleInstance;

// `links`: the program's own links on the command line.
void registerAllPlugins(engine::Engine &engine, HostWindow &window,
                        SecretReadAhead *secrets, SingleInstance &instance,
                        QStringList links);

} // namespace kiveta::host

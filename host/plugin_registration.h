#pragma once
// Registers the host's platform plugins with the engine, in their fixed order.

namespace kiveta::engine {
class Engine;
}

namespace kiveta::host {

class HostWindow;
class SecretServiceWarmUp;

void registerAllPlugins(engine::Engine &engine, HostWindow &window,
                        SecretServiceWarmUp &secretService);

} // namespace kiveta::host

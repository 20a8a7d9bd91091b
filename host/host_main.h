#pragma once
// The host's entry point, which the program kiveta calls once it has loaded the host library:
// keeps one instance per user session, opens the main window and starts the engine with the
// application and the command-line arguments.

namespace kiveta::host {
class SecretReadAhead;
}

// `secrets`: the secure-storage read the program started before loading the host.
extern "C" __attribute__((visibility("default"))) int
kiveta_host_main(int argc, char **argv, kiveta::host::SecretReadAhead *secrets);

namespace kiveta::host {
// The libraries the program loads from its own folder, in this order, and the entry point it
// then calls.
inline constexpr const char *kEngineLibraryFile = "libkiveta_engine.so";
inline constexpr const char *kHostLibraryFile = "libkiveta_host.so";
inline constexpr const char *kHostEntryPoint = "kiveta_host_main";
} // namespace kiveta::host

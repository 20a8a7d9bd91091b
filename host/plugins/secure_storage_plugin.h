#pragma once
// The secure-storage plugin: hands the application the entries the program read ahead, so that
// its start needs no secret-service connection of its own.

#include "engine/engine.h"

namespace kiveta::host {

class SecretReadAhead;

// Channel "kiveta/secure_storage", method "readAhead" with {"service"}: the read-ahead's answer,
// once, as {"kind": "entries", "entries": {key: text}} with every entry of the service, or as
// {"kind": "locked" | "failed", "message": the secret service's message}. Another service, a
// second ask or a read-ahead that got no answer fail as a missing plugin, and the application
// then reads the storage itself.
// `readAhead` may be null (nothing read ahead) and must outlive the engine.
void registerSecureStoragePlugin(engine::PluginRegistrar registrar, SecretReadAhead *readAhead);

} // namespace kiveta::host

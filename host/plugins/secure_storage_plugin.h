#pragma once
// The secure-storage plugin: tells the application when the platform's secret store has been
// opened in advance, so its first read reuses that connection instead of opening its own.

#include "engine/engine.h"

#include <QFuture>

namespace kiveta::host {

class SecretServiceWarmUp;

// Finishes once the opening is over, with its outcome.
QFuture<bool> openingFinished(SecretServiceWarmUp &warmUp);

// Channel "kiveta/secure_storage", method "ready": completes (true when the store answered)
// once the opening is over.
void registerSecureStoragePlugin(engine::PluginRegistrar registrar, SecretServiceWarmUp &warmUp);

} // namespace kiveta::host

#pragma once
// The application's folders, from the platform's standard locations.

#include <QString>

namespace kiveta {

// The per-user application data folder (logs, stores, preferences), created 0700 on first use.
QString supportFolder();
// The per-user cache folder.
QString cacheFolder();

} // namespace kiveta

/*
 * Finds the platform's data and cache folders and makes sure they exist with private access before
 * handing out the path; both functions throw when that cannot be done.
 */
#include "app/core/app_folders.h"

#include "app/core/private_files.h"

#include <QStandardPaths>
#include <stdexcept>

namespace kiveta {

QString supportFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Qt returns an empty path when it cannot determine a location; testing that first keeps an
    // empty path away from ensurePrivateFolder.
    if (path.isEmpty() || !ensurePrivateFolder(path))
        throw std::runtime_error("no application support folder");
    return path;
}

QString cacheFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (path.isEmpty() || !ensurePrivateFolder(path))
        throw std::runtime_error("no application cache folder");
    return path;
}

} // namespace kiveta

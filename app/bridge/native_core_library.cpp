/*
 * Looks for the library file in one preferred folder, then in a fixed list of fallback folders,
 * and opens the first file that exists. The preferred folder comes from the environment when one
 * is named there, otherwise from the executable's own subfolder. A description is carried along
 * with the opened library, and errors name the first place tried.
 */
#include "app/bridge/native_core_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace kiveta {

namespace {

// The order is the search order. For an executable in /opt/app/bin the second entry is
// /opt/app/bin/../lib, the lib folder beside bin.
QStringList fallbackFolders(const QString &executableFolder)
{
    return {executableFolder, QDir(executableFolder).filePath(QStringLiteral("../lib")),
            QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/lib/x86_64-linux-gnu"),
            QStringLiteral("/usr/lib")};
}

NativeCoreLibrary open(const QString &path, const QString &description)
{
    auto library = std::make_shared<QLibrary>(path);
    if (!library->load())
        throw NativeLoadError(QStringLiteral("%1 не загружается: %2")
                                  .arg(description, library->errorString())
                                  .toStdString());
    return {std::move(library), description};
}

} // namespace

NativeCoreLibrary loadNativeCoreLibraryFrom(const QString &executableFolder,
                                            const QString &environmentFolder)
{
    const QString file = QString::fromLatin1(kNativeCoreFile);
    const QString folder = environmentFolder.isEmpty()
                               ? QDir(executableFolder).filePath(QString::fromLatin1(kNativeCoreSubfolder))
                               : environmentFolder;
    const QString candidate = QDir(folder).absoluteFilePath(file);
    // Existence alone decides: a file that is there but does not load makes open throw, and the
    // fallback folders are not tried.
    if (QFileInfo(candidate).isFile())
        return open(candidate, candidate);
    for (const QString &fallback : fallbackFolders(executableFolder)) {
        const QString path = QDir(fallback).absoluteFilePath(file);
        if (QFileInfo(path).isFile())
            return open(path, QStringLiteral("%1 (сначала искали %2)").arg(path, candidate));
    }
    throw NativeLoadError(
        QStringLiteral("%1 не найдена (сначала искали %2)").arg(file, candidate).toStdString());
}

NativeCoreLibrary loadNativeCoreLibrary()
{
    // Needs a QCoreApplication to exist for its folder. An unset variable reads as an empty
    // string, which selects the subfolder.
    return loadNativeCoreLibraryFrom(QCoreApplication::applicationDirPath(),
                                     qEnvironmentVariable(kNativeCoreDirVariable));
}

} // namespace kiveta

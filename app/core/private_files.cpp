#include "app/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kiveta {

bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        // Made with the owner's rights alone, so no change of mode has to follow.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::stat(native.constData(), &status) != 0)
            return false;
    }
    if (!S_ISDIR(status.st_mode))
        return false;
    // Every change of mode is a metadata write, which a busy disk makes the caller wait for: the
    // folders are asked for many times during a start, and one already private is left alone.
    if ((status.st_mode & 07777) == 0700)
        return true;
    return ::chmod(native.constData(), 0700) == 0;
}

void writeFileAtomically(const QString &path, const QByteArray &contents)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !ensurePrivateFolder(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + temporary.toStdString() + ": " +
                                 file.errorString().toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(contents) != contents.size() || !file.flush() || ::fsync(file.handle()) != 0)
        throw std::runtime_error("cannot write " + temporary.toStdString());
    file.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error)
        throw std::runtime_error("cannot replace " + path.toStdString() + ": " + error.message());
}

} // namespace kiveta

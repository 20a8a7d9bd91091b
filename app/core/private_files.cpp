#include "app/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace kiveta {

bool ensurePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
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

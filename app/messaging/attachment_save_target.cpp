/*
 * Chooses the file name and the starting folder for saving a copy of an attachment. The folder
 * comes from the first source that gives one: the Windows shell's table read through PowerShell,
 * then the user profile, then Qt's standard location. The name is built from the storage key, and
 * the sender's file name adds at most a short extension.
 */
#include "app/messaging/attachment_save_target.h"

#include "app/messaging/attachment_store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

constexpr int kShellWaitMs = 10'000;

std::optional<QString> shellPicturesFolder()
{
    QProcess shell;
    // The output is switched to UTF-8 because it is read as UTF-8 below; a folder name outside
    // ASCII would be garbled otherwise.
    shell.start(u"powershell"_s,
                {u"-NoProfile"_s, u"-Command"_s,
                 u"[Console]::OutputEncoding = [Text.Encoding]::UTF8; (Get-ItemProperty -Path "
                 u"'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders')"
                 u".'My Pictures'"_s});
    // The wait blocks the thread. It gives false on a timeout and also when PowerShell cannot be
    // started.
    if (!shell.waitForFinished(kShellWaitMs) || shell.exitStatus() != QProcess::NormalExit ||
        shell.exitCode() != 0)
        return std::nullopt;
    const QString folder = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

std::optional<QString> profilePicturesFolder()
{
    if (!qEnvironmentVariableIsSet("USERPROFILE"))
        return std::nullopt;
    const QString profile = qEnvironmentVariable("USERPROFILE");
    const QString pictures = QDir(profile).filePath(u"Pictures"_s);
    if (QFileInfo(pictures).isDir())
        return pictures;
    // With the variable set there is always a result, so Qt's location is asked only where it is
    // unset.
    return profile;
}

} // namespace

QString savedFileName(const AttachmentRecord &record)
{
    static const QRegularExpression plainExtension(u"^\\.[a-z0-9]{1,5}$"_s);
    const QString name = record.name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    return u"kiveta-"_s + attachmentFileKey(record.storageKey) +
           (plainExtension.match(extension).hasMatch() ? extension : u".jpg"_s);
}

std::optional<QString> picturesFolder()
{
    if (auto folder = shellPicturesFolder())
        return folder;
    if (auto folder = profilePicturesFolder())
        return folder;
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!standard.isEmpty() && QFileInfo(standard).isDir())
        return standard;
    return std::nullopt;
}

} // namespace kiveta

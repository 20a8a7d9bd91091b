/*
 * Picks the file name and the starting folder for a saved copy of an attachment. The folder search
 * asks PowerShell for the registry entry, then looks at the user's profile, then at Qt's standard
 * location, and a later answer is used only when the earlier ones gave none. A query that fails in
 * whatever expected way yields an empty optional, not an exception, so the search simply moves on.
 */
#include "app/messaging/attachments/attachment_save_target.h"

#include "app/messaging/attachments/attachment_store.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

// Applies to the start and to the finish separately, so one query may take up to 20 seconds.
constexpr std::chrono::milliseconds kShellWait{10'000};

QCoro::Task<std::optional<QString>> shellPicturesFolder()
{
    // The output encoding is set first because the reply is read as UTF-8; a folder name with
    // non-Latin letters would otherwise be garbled.
    const QStringList arguments{
        u"-NoProfile"_s, u"-Command"_s,
        u"[Console]::OutputEncoding = [Text.Encoding]::UTF8; (Get-ItemProperty -Path "
        u"'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders')"
        u".'My Pictures'"_s};
    // A missing program would only be noticed when the start times out.
    const QString program = QStandardPaths::findExecutable(u"powershell"_s);
    if (program.isEmpty())
        co_return std::nullopt;
    QProcess shell;
    const bool started =
        co_await qCoro(shell).start(program, arguments, QIODevice::ReadOnly, kShellWait);
    if (!started)
        co_return std::nullopt;
    const bool finished = co_await qCoro(shell).waitForFinished(kShellWait);
    if (!finished || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        co_return std::nullopt;
    const QString folder = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    // The registry can name a folder that is no longer there, so the answer counts only if it is a
    // directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        co_return std::nullopt;
    co_return std::optional<QString>(folder);
}

// With USERPROFILE set this gives a value in every case, so picturesFolder reaches Qt's standard
// location only when the variable is unset.
std::optional<QString> profilePicturesFolder()
{
    if (!qEnvironmentVariableIsSet("USERPROFILE"))
        return std::nullopt;
    const QString profile = qEnvironmentVariable("USERPROFILE");
    const QString pictures = QDir(profile).filePath(u"Pictures"_s);
    if (QFileInfo(pictures).isDir())
        return pictures;
    return profile;
}

} // namespace

// "Photo.PNG" gives ".png" and "a.tar.gz" gives ".gz", while "notes.markdown" falls back to ".jpg"
// because its extension has more than five letters.
QString savedFileName(const AttachmentRecord &record)
{
    static const QRegularExpression plainExtension(u"^\\.[a-z0-9]{1,5}$"_s);
    const QString name = record.name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    return u"kiveta-"_s + attachmentFileKey(record.storageKey) +
           (plainExtension.match(extension).hasMatch() ? extension : u".jpg"_s);
}

QCoro::Task<std::optional<QString>> picturesFolder()
{
    std::optional<QString> folder = co_await shellPicturesFolder();
    if (!folder)
        folder = profilePicturesFolder();
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!folder && !standard.isEmpty() && QFileInfo(standard).isDir())
        folder = standard;
    co_return folder;
}

} // namespace kiveta

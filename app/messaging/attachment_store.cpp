/*
 * Sends attachments encrypted, and opens received ones through a local folder of ciphertext and
 * plain copies. An upload gives a record with the storage key and the file key; opening takes that
 * record and tries the plain copy, then the cached ciphertext, then a download. Every path to the
 * folder goes through attachmentsFolder, whose first work in a run ends before a file is touched.
 * Transfers list the file they write in a process-wide set, which the cleaning consults. The set
 * and the map of first works have no lock, so they belong to one thread.
 */
#include "app/messaging/attachment_store.h"

#include "app/bridge/core_functions.h"
#include "app/core/app_folders.h"
#include "app/core/private_files.h"
#include "app/core/shared_result.h"
#include "app/messaging/attachment_save_target.h"
#include "app/messaging/photo_preparation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <vector>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

QString resolvedCacheFolder(const QString &cacheFolder)
{
    return cacheFolder.isEmpty() ? kiveta::cacheFolder() : cacheFolder;
}

// Files a running upload or download writes; the cleaning leaves them (and the native core's
// "<name>.tmp" beside them) alone.
QSet<QString> &filesInUse()
{
    static QSet<QString> files;
    return files;
}

// Compares by prefix: with upload-1-a.enc listed, upload-1-a.enc.tmp counts as in use too.
bool isInUse(const QString &path)
{
    const QSet<QString> &files = filesInUse();
    return std::any_of(files.begin(), files.end(),
                       [&path](const QString &file) { return path.startsWith(file); });
}

// Lists a path for as long as the object lives, also when an exception ends the scope. The path is
// made absolute because the cleaning compares absolute paths. Copying is off, since the copy's
// destructor would unlist a file that is still being written.
class FileInUse
{
public:
    explicit FileInUse(const QString &path)
        : m_path(QFileInfo(path).absoluteFilePath())
    {
        filesInUse().insert(m_path);
    }
    ~FileInUse() { filesInUse().remove(m_path); }
    FileInUse(const FileInUse &) = delete;
    FileInUse &operator=(const FileInUse &) = delete;

private:
    QString m_path;
};

// The prefix decides which naming goes: "plain-" leaves the plain2- files in place, "plain" takes
// both.
void removePlainCopies(const QString &dir, const QString &prefix)
{
    QDir folder(dir);
    const QStringList names =
        folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
}

// A failed check must not keep attachments from working, so every exception ends here.
QCoro::Task<void> checkIgnoringOutcome(QString path)
{
    try {
        co_await checkFile(std::move(path));
    } catch (...) {
    }
}

QCoro::Task<bool> firstFolderWork(QString cache, QString dir)
{
    co_await checkIgnoringOutcome(cache);
    co_await checkIgnoringOutcome(dir);
    removePlainCopies(dir, u"plain-"_s);
    co_return true;
}

// Entries are kept until the process ends, which is what limits the first work to once per folder
// in a run.
std::map<QString, std::shared_ptr<SharedResult<bool>>> &firstWorkByFolder()
{
    static std::map<QString, std::shared_ptr<SharedResult<bool>>> work;
    return work;
}

// Time-based as the folder's naming has it, with a random part so that two uploads started in
// the same microsecond never share a file.
QString uploadId()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return QString::number(micros) + u'-' +
           QString::number(QRandomGenerator::system()->generate64(), 16);
}

struct CachedCiphertext
{
    QString path;
    QDateTime modified;
    qint64 size;
};

} // namespace

// The storage key becomes part of a file name, so a key with separators, dots or other characters
// is replaced by its hash. Kept tokens have at most 48 characters and a hash has 64, so the two
// kinds cannot coincide.
QString attachmentFileKey(const QString &storageKey)
{
    static const QRegularExpression plainToken(u"^[A-Za-z0-9_-]{1,48}$"_s);
    if (plainToken.match(storageKey).hasMatch())
        return storageKey;
    return QString::fromLatin1(
        QCryptographicHash::hash(storageKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QString> attachmentsFolder(QString cacheFolder)
{
    const QString cache = resolvedCacheFolder(cacheFolder);
    const QString dir = QDir(cache).filePath(u"attachments"_s);
    ensurePrivateFolder(dir);
    std::shared_ptr<SharedResult<bool>> &slot = firstWorkByFolder()[dir];
    if (!slot)
        slot = SharedResult<bool>::start(firstFolderWork(cache, dir));
    // Callers that come while the first work runs wait for the same result; the own pointer keeps
    // it alive across the suspension.
    const std::shared_ptr<SharedResult<bool>> work = slot;
    co_await work->wait();
    co_return dir;
}

AttachmentStore::AttachmentStore(ApiClient &authorisedClient,
                                 std::optional<QUrl> plainLoopbackOrigin, QString cacheFolder)
    : m_cacheFolder(resolvedCacheFolder(cacheFolder))
    , m_api(authorisedClient, std::move(plainLoopbackOrigin))
{}

AttachmentStore::~AttachmentStore() = default;

QCoro::Task<QString> AttachmentStore::attachmentsDir()
{
    co_return co_await attachmentsFolder(m_cacheFolder);
}

QCoro::Task<AttachmentRecord> AttachmentStore::uploadAttachment(QString file, QString mime)
{
    const QString dir = co_await attachmentsDir();
    const QString temporary = QDir(dir).filePath(u"upload-"_s + uploadId() + u".enc"_s);
    std::optional<AttachmentRecord> record;
    // The failure is held back so that the temporary file is removed in one place, on success and
    // on failure.
    std::exception_ptr failure;
    {
        FileInUse inUse(temporary);
        try {
            const QByteArray key = co_await encryptFile(file, temporary);
            // The server is told the size of the encrypted file, which is what will be sent; the
            // record below carries the size of the source.
            const UploadTarget target =
                co_await m_api.requestUploadUrl(QFileInfo(temporary).size());
            co_await m_api.uploadToUrl(target.url, temporary);
            const QFileInfo source(file);
            record.emplace(AttachmentRecord{target.storageKey, key, source.fileName(), mime,
                                            source.size(), std::nullopt});
        } catch (...) {
            failure = std::current_exception();
        }
    }
    QFile::remove(temporary);
    if (failure)
        std::rethrow_exception(failure);
    // Reached only after a successful upload, so a failed one leaves the source for another try.
    removePreparedPhoto(file);
    co_return *record;
}

QCoro::Task<QString> AttachmentStore::decryptedAttachment(AttachmentRecord record)
{
    // Callers asking for the same storage key while it is being opened share one run. A finished
    // run is replaced, not reused: it may have failed, or its plain copy may have been deleted
    // since.
    std::shared_ptr<SharedResult<QString>> &slot = m_decrypting[record.storageKey];
    if (!slot || slot->done())
        slot = SharedResult<QString>::start(decryptOnce(record));
    const std::shared_ptr<SharedResult<QString>> running = slot;
    co_return co_await running->wait();
}

QCoro::Task<QString> AttachmentStore::decryptOnce(AttachmentRecord record)
{
    const QDir dir(co_await attachmentsDir());
    const QString name = attachmentFileKey(record.storageKey);
    const QString plain = dir.filePath(u"plain2-"_s + name);
    if (QFileInfo::exists(plain))
        co_return plain;
    const QString encrypted = dir.filePath(u"enc-"_s + name);
    if (!QFileInfo::exists(encrypted)) {
        // The download writes to the .part file, so that is the name to protect. If it fails, the
        // exception passes on from here and a part that was left can be continued by the next
        // call.
        FileInUse inUse(encrypted + u".part"_s);
        co_await m_api.downloadToFile(record.storageKey, encrypted);
    }
    std::exception_ptr failure;
    try {
        co_await decryptFile(encrypted, plain, record.key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Ciphertext that did not decrypt must go. Otherwise the next call would find it, skip the
        // download and fail the same way again.
        QFile::remove(encrypted);
        std::rethrow_exception(failure);
    }
    co_return plain;
}

QCoro::Task<bool> AttachmentStore::isAttachmentCached(AttachmentRecord record)
{
    // Looks for the plain copy alone: with just the ciphertext cached the answer is false,
    // although opening would need no download.
    const QDir dir(co_await attachmentsDir());
    co_return QFileInfo::exists(dir.filePath(u"plain2-"_s + attachmentFileKey(record.storageKey)));
}

QCoro::Task<std::optional<QString>> AttachmentStore::saveAttachmentCopy(AttachmentRecord record,
                                                                        SaveFileDialog dialog)
{
    const std::optional<QString> pictures = co_await picturesFolder();
    const QString initial = pictures.value_or(QString());
    const std::optional<QString> chosen = co_await dialog(initial, savedFileName(record));
    if (!chosen)
        co_return std::nullopt;
    // Opened after the dialog, so cancelling costs no download, and before the removal below, so a
    // failed download leaves the chosen file as it was.
    const QString plain = co_await decryptedAttachment(record);
    // QFile::copy does not overwrite, so a file already at the chosen path has to go first.
    QFile::remove(*chosen);
    if (!QFile::copy(plain, *chosen))
        throw std::runtime_error("cannot write the copy");
    co_return std::optional<QString>(u"в "_s + *chosen);
}

QCoro::Task<void> cleanAttachmentCache(QString cacheFolder)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDir dir(co_await attachmentsFolder(cacheFolder));
    std::vector<CachedCiphertext> kept;
    qint64 total = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        const QString path = file.absoluteFilePath();
        const QDateTime modified = file.lastModified();
        if (!file.exists() || !modified.isValid() || isInUse(path))
            continue;
        // Covers both namings of plain copies, plain- and plain2-, whatever their age. Files with
        // other names are neither removed nor counted.
        if (name.startsWith(u"plain"_s) || name.startsWith(u"upload-"_s)) {
            QFile::remove(path);
        } else if (name.startsWith(u"enc-"_s)) {
            // Partial downloads also begin with enc-, so abandoned ones expire and count towards
            // the cap like whole files.
            if (modified.msecsTo(now) > kAttachmentCacheMaxAgeMs) {
                QFile::remove(path);
            } else {
                kept.push_back({path, modified, file.size()});
                total += file.size();
            }
        }
    }
    if (total <= kAttachmentCacheMaxBytes)
        co_return;
    std::sort(kept.begin(), kept.end(), [](const CachedCiphertext &a, const CachedCiphertext &b) {
        return a.modified < b.modified;
    });
    // Oldest first, until the rest fits. With 200, 40 and 60 MiB from old to new and a cap of 256
    // MiB, the total of 300 falls to 100 after the first removal and the other two stay.
    for (const CachedCiphertext &file : kept) {
        if (total <= kAttachmentCacheMaxBytes)
            break;
        QFile::remove(file.path);
        total -= file.size;
    }
}

QCoro::Task<void> deletePlainAttachmentFiles(AttachmentStore &store)
{
    // The ciphertext stays, so an attachment can be opened again without the network.
    removePlainCopies(co_await store.attachmentsDir(), u"plain"_s);
}

} // namespace kiveta

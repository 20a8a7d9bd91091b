/*
 * Encrypts attachments for upload, and downloads and decrypts them, keeping ciphertext ("enc-")
 * and plain copies ("plain2-") in one folder under names derived from the storage key. Both
 * directions overlap their steps: an upload reads ciphertext while it is being written, and a
 * decryption follows the part file as it grows. Paths being written are registered in a
 * process-wide set that the cache cleaning consults, and requests for the same folder setup or the
 * same decryption share one running task. The shared containers have no locks, so callers must
 * stay on one thread.
 */
#include "app/messaging/attachments/attachment_store.h"

#include "app/bridge/core_functions.h"
#include "app/core/app_folders.h"
#include "app/core/private_files.h"
#include "app/core/shared_result.h"
#include "app/messaging/attachments/attachment_save_target.h"
#include "app/messaging/attachments/encrypted_upload_body.h"
#include "app/messaging/attachments/following_decryption.h"
#include "app/messaging/attachments/photo_preparation.h"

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
    // The parameter hides the function of the same name, so the call needs its namespace.
    return cacheFolder.isEmpty() ? kiveta::cacheFolder() : cacheFolder;
}

// Files a running upload or download writes; the cleaning leaves them (and the native core's
// "<name>.tmp" beside them) alone.
QSet<QString> &filesInUse()
{
    static QSet<QString> files;
    return files;
}

// Matches by prefix: a registered "enc-abc.part" also covers "enc-abc.part.tmp". The path must be
// absolute, as the registered ones are.
bool isInUse(const QString &path)
{
    const QSet<QString> &files = filesInUse();
    return std::any_of(files.begin(), files.end(),
                       [&path](const QString &file) { return path.startsWith(file); });
}

// Keeps a path registered for as long as the object lives, also when an exception ends the scope.
// Copying is disabled because the copy's destructor would drop the entry while the original still
// needs it.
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

void removePlainCopies(const QString &dir, const QString &prefix)
{
    QDir folder(dir);
    // Hidden and system files have to be asked for explicitly, or QDir leaves them out of the
    // listing.
    const QStringList names =
        folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
}

QCoro::Task<void> checkIgnoringOutcome(QString path)
{
    try {
        co_await checkFile(std::move(path));
    } catch (...) {
        // Only a first look at the folder; the attachment work that follows meets any real fault.
    }
}

QCoro::Task<bool> firstFolderWork(QString cache, QString dir)
{
    co_await checkIgnoringOutcome(cache);
    co_await checkIgnoringOutcome(dir);
    // The dash matters: "plain-" does not match the "plain2-" copies, which decryptOnce reuses.
    removePlainCopies(dir, u"plain-"_s);
    co_return true;
}

// Entries are not removed, so the first work runs once per folder path in the life of the process.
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

// The native encryption of an upload whose body reads the ciphertext as it is written; tells
// the body how the encryption ended.
QCoro::Task<void> encryptForUpload(QString file, QString temporary, EncryptedUploadBody &body,
                                   QByteArray &key, std::exception_ptr &failure)
{
    // The body, key and failure are references to the caller's locals, so uploadAttachment must
    // await this task before they go out of scope. An error is stored and not thrown, so that the
    // body is told of the end in either case.
    try {
        key = co_await encryptFile(std::move(file), std::move(temporary));
    } catch (...) {
        failure = std::current_exception();
    }
    body.finish(!failure);
}

// Holds the size as listed, so the running total can be lowered after the file itself is gone.
struct CachedCiphertext
{
    QString path;
    QDateTime modified;
    qint64 size;
};

} // namespace

// Turns a storage key into a name fit for a file. Keys of 1 to 48 letters, digits, "_" or "-" stay
// as they are; others, such as "a/b", become a SHA-256 digest of 64 hex digits. As the digest is
// longer than 48 characters, it cannot equal a key that was kept unchanged.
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
    // Nothing suspends between this lookup and the assignment, so a second caller arriving during
    // the wait finds the work already started and joins it.
    std::shared_ptr<SharedResult<bool>> &slot = firstWorkByFolder()[dir];
    if (!slot)
        slot = SharedResult<bool>::start(firstFolderWork(cache, dir));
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

// Encrypts and sends at the same time through one temporary file. The record is created only after
// the transfer succeeded and gets its key once the encryption has ended; the temporary goes away
// on success and failure alike.
QCoro::Task<AttachmentRecord> AttachmentStore::uploadAttachment(QString file, QString mime)
{
    const QString dir = co_await attachmentsDir();
    const QString temporary = QDir(dir).filePath(u"upload-"_s + uploadId() + u".enc"_s);
    const QFileInfo source(file);
    // Worked out in advance because the upload address is requested, and the transfer begun,
    // before the ciphertext is complete.
    const qint64 encryptedSize = encryptedAttachmentSize(source.size());
    std::optional<AttachmentRecord> record;
    std::exception_ptr failure;
    std::exception_ptr encryptionFailure;
    {
        // The guard, body and key are declared before the encrypting task that depends on them,
        // and the block does not end until that task has been awaited, even if the upload fails
        // early.
        FileInUse inUse(temporary);
        EncryptedUploadBody body(temporary, encryptedSize);
        body.open(QIODevice::ReadOnly);
        QByteArray key;
        // Runs on while the upload sends what it has written so far.
        QCoro::Task<void> encrypting =
            encryptForUpload(file, temporary, body, key, encryptionFailure);
        try {
            const UploadTarget target = co_await m_api.requestUploadUrl(encryptedSize);
            co_await m_api.uploadToUrl(target.url, body, encryptedSize);
            record.emplace(AttachmentRecord{target.storageKey, QByteArray(), source.fileName(),
                                            mime, source.size(), std::nullopt});
        } catch (...) {
            // Kept for later because a catch block cannot co_await, and the encryption has to be
            // awaited before the error leaves this method.
            failure = std::current_exception();
        }
        // The core may still be writing the temporary; it is removed only after that ends.
        co_await std::move(encrypting);
        // A source that grew or shrank after its size was taken: the body held its last byte back.
        if (!encryptionFailure && QFileInfo(temporary).size() != encryptedSize)
            encryptionFailure = std::make_exception_ptr(
                std::runtime_error("the attachment changed while it was being encrypted"));
        if (record)
            record->key = key;
    }
    QFile::remove(temporary);
    QFile::remove(temporary + u".tmp"_s);
    // An upload that failed because the encryption did reports the encryption's failure.
    if (encryptionFailure)
        std::rethrow_exception(encryptionFailure);
    if (failure)
        std::rethrow_exception(failure);
    // Reached only on success, so a failed upload leaves the prepared photo for another attempt.
    removePreparedPhoto(file);
    co_return *record;
}

QCoro::Task<QString> AttachmentStore::decryptedAttachment(AttachmentRecord record)
{
    std::shared_ptr<SharedResult<QString>> &slot = m_decrypting[record.storageKey];
    // Joins only an attempt that is still running. A finished one is started afresh, so a past
    // failure does not stick and a plain copy deleted since is noticed on disk.
    if (!slot || slot->done())
        slot = SharedResult<QString>::start(decryptOnce(record));
    const std::shared_ptr<SharedResult<QString>> running = slot;
    co_return co_await running->wait();
}

// Takes the cheapest route: an existing plain copy is returned at once, cached ciphertext is
// decrypted locally, and only when both are absent is the attachment downloaded.
QCoro::Task<QString> AttachmentStore::decryptOnce(AttachmentRecord record)
{
    const QDir dir(co_await attachmentsDir());
    const QString name = attachmentFileKey(record.storageKey);
    const QString plain = dir.filePath(u"plain2-"_s + name);
    if (QFileInfo::exists(plain))
        co_return plain;
    const QString encrypted = dir.filePath(u"enc-"_s + name);
    if (!QFileInfo::exists(encrypted)) {
        co_await downloadDecrypting(record, encrypted, plain);
        co_return plain;
    }
    std::exception_ptr failure;
    try {
        co_await decryptFile(encrypted, plain, record.key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Ciphertext that failed to decrypt is dropped, so the next attempt downloads it again
        // instead of meeting the same file.
        QFile::remove(encrypted);
        std::rethrow_exception(failure);
    }
    co_return plain;
}

QCoro::Task<void> AttachmentStore::downloadDecrypting(AttachmentRecord record, QString encrypted,
                                                      QString plain)
{
    const QString part = encrypted + u".part"_s;
    FileInUse partInUse(part);
    FileInUse plainInUse(plain);
    // Declared after both guards and therefore destroyed before them, so the two paths stay
    // registered for as long as the decryption object exists.
    FollowingDecryption decryption(part, plain, record.key);
    PartProgress progress = [&decryption](qint64 available, qint64 total) {
        // A negative total is not passed on; the final size then reaches the decryption through
        // finish.
        if (total >= 0)
            decryption.arrived(available, total);
    };
    std::exception_ptr downloadFailure;
    try {
        co_await m_api.downloadToPart(record.storageKey, part, std::move(progress));
    } catch (...) {
        downloadFailure = std::current_exception();
    }
    std::exception_ptr decryptionFailure;
    if (downloadFailure) {
        // What arrived stays for a later attempt to continue, unless it already failed to
        // decrypt, which no continuation can mend.
        co_await decryption.stop();
        decryptionFailure = decryption.failure();
        if (!decryptionFailure)
            std::rethrow_exception(downloadFailure);
    } else {
        try {
            co_await decryption.finish(QFileInfo(part).size());
        } catch (...) {
            decryptionFailure = std::current_exception();
        }
    }
    if (decryptionFailure) {
        QFile::remove(part);
        std::rethrow_exception(decryptionFailure);
    }
    // QFile::rename does not overwrite, so a file already under the final name has to go first.
    QFile::remove(encrypted);
    if (!QFile::rename(part, encrypted))
        throw std::runtime_error("cannot move the downloaded attachment into place");
}

// Looks for the plain copy alone: with only the ciphertext on disk the answer is false, though
// decryptedAttachment would then need no download.
QCoro::Task<bool> AttachmentStore::isAttachmentCached(AttachmentRecord record)
{
    const QDir dir(co_await attachmentsDir());
    co_return QFileInfo::exists(dir.filePath(u"plain2-"_s + attachmentFileKey(record.storageKey)));
}

QCoro::Task<std::optional<QString>> AttachmentStore::saveAttachmentCopy(AttachmentRecord record,
                                                                        SaveFileDialog dialog)
{
    const std::optional<QString> pictures = co_await picturesFolder();
    const QString initial = pictures.value_or(QString());
    // The dialog comes before the decryption, so cancelling costs no download.
    const std::optional<QString> chosen = co_await dialog(initial, savedFileName(record));
    if (!chosen)
        co_return std::nullopt;
    const QString plain = co_await decryptedAttachment(record);
    // QFile::copy refuses an existing target, so a file the user chose to replace is removed
    // first.
    QFile::remove(*chosen);
    if (!QFile::copy(plain, *chosen))
        throw std::runtime_error("cannot write the copy");
    // The result is a piece of display text, the preposition followed by the path, and cannot be
    // used as a path itself.
    co_return std::optional<QString>(u"в "_s + *chosen);
}

// Deletes unused plain copies and upload temporaries whatever their age, then ciphertext past the
// maximum age, and finally the oldest remaining ciphertext until the total fits the size limit.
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
        if (name.startsWith(u"plain"_s) || name.startsWith(u"upload-"_s)) {
            QFile::remove(path);
        } else if (name.startsWith(u"enc-"_s)) {
            // A ".part" left by an interrupted download also begins with "enc-", so it ages out
            // and counts towards the total like finished ciphertext.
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
    // Were the limit 100, files of 60, 50 and 30 from oldest to newest would total 140; removing
    // the first leaves 80 and the loop stops.
    for (const CachedCiphertext &file : kept) {
        if (total <= kAttachmentCacheMaxBytes)
            break;
        QFile::remove(file.path);
        total -= file.size;
    }
}

QCoro::Task<void> deletePlainAttachmentFiles(AttachmentStore &store)
{
    // Without a dash the prefix matches "plain-" and "plain2-" alike. Ciphertext stays, so an
    // attachment can be decrypted again without a download.
    removePlainCopies(co_await store.attachmentsDir(), u"plain"_s);
}

} // namespace kiveta

#pragma once
// The attachments of a signed-in session: files encrypted by the native core and uploaded while
// they are being encrypted, and received ones downloaded into the attachments folder of the
// cache folder and decrypted, while they arrive, into plain copies when they are opened. The folder
// holds "upload-<id>.enc" (ciphertext being uploaded), "enc-<key>" (downloaded ciphertext, aged and
// capped by cleanAttachmentCache; a download in progress is "enc-<key>.part") and "plain2-<key>"
// (plain copies, removed when a chat screen closes and at start), where <key> stands for the
// storage key (attachmentFileKey).

#include "app/messaging/attachments/attachments_api.h"
#include "app/model/payload_kinds.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kiveta {

class ApiClient;
template<typename T>
class SharedResult;

inline constexpr qint64 kAttachmentCacheMaxBytes = 256LL * 1024 * 1024;
inline constexpr qint64 kAttachmentCacheMaxAgeMs = 14LL * 24 * 60 * 60 * 1000;

// Where a copy is saved: the dialog gets the initial folder (empty when none is known) and the
// suggested name and gives the chosen path, or nothing when the user cancelled.
using SaveFileDialog = std::function<QCoro::Task<std::optional<QString>>(QString initialFolder,
                                                                         QString suggestedName)>;

// The storage key as it stands in a file name: the key itself when it is a short plain token,
// else the SHA-256 hex of it (longer than any plain token), so that a key taken from a message
// can never reach outside the folder or collide with another key's files.
QString attachmentFileKey(const QString &storageKey);

// The attachments folder in the cache folder (`cacheFolder` empty: the application's), created
// on every call; the first call of a run for a folder also checks the folders with the native
// core and removes plain copies of the earlier "plain-" naming. Callers share that first work.
QCoro::Task<QString> attachmentsFolder(QString cacheFolder = {});

class AttachmentStore
{
public:
    // Lives as long as the signed-in session. `plainLoopbackOrigin`: see AttachmentTransfer.
    explicit AttachmentStore(ApiClient &authorisedClient,
                             std::optional<QUrl> plainLoopbackOrigin = std::nullopt,
                             QString cacheFolder = {});
    ~AttachmentStore();

    AttachmentsApi &api() { return m_api; }
    QString cacheFolder() const { return m_cacheFolder; }

    QCoro::Task<QString> attachmentsDir();
    // Encrypts and uploads the file; the record has no preview. A prepared photo is removed once
    // it is uploaded. No temporary file outlives the call, whatever its outcome.
    QCoro::Task<AttachmentRecord> uploadAttachment(QString file, QString mime);
    // The plain copy, downloaded and decrypted as needed. A ciphertext that does not decrypt is
    // removed, so the next attempt downloads it again.
    QCoro::Task<QString> decryptedAttachment(AttachmentRecord record);
    QCoro::Task<bool> isAttachmentCached(AttachmentRecord record);
    // Copies the plain file to where the user chose; "в <path>" as the confirmation shows it, or
    // nothing when the user cancelled.
    QCoro::Task<std::optional<QString>> saveAttachmentCopy(AttachmentRecord record,
                                                           SaveFileDialog dialog);

private:
    QCoro::Task<QString> decryptOnce(AttachmentRecord record);
    // Downloads the ciphertext into "<encrypted>.part" while decrypting what has arrived, then
    // moves the part to `encrypted`; a ciphertext that does not decrypt is removed.
    QCoro::Task<void> downloadDecrypting(AttachmentRecord record, QString encrypted, QString plain);

    QString m_cacheFolder;
    AttachmentsApi m_api;
    // One download and decryption per storage key at a time: the tile and the viewer may ask
    // together.
    std::map<QString, std::shared_ptr<SharedResult<QString>>> m_decrypting;
};

// Removes plain copies and leftover uploads, ciphertexts older than 14 days, and then the oldest
// ciphertexts while together they exceed 256 MiB. Files in use by a running transfer and files
// of other kinds are left alone. Never fails.
QCoro::Task<void> cleanAttachmentCache(QString cacheFolder = {});
// Removes every plain copy of the store's folder; a file that cannot be removed is skipped.
QCoro::Task<void> deletePlainAttachmentFiles(AttachmentStore &store);

} // namespace kiveta

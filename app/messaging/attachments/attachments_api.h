#pragma once
// The REST part of attachments: storage URLs from the backend (authorised) and the ciphertext
// moved to and from them (see AttachmentTransfer). Every failure is an ApiException.

#include "app/messaging/attachments/attachment_transfer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace kiveta {

class ApiClient;

struct UploadTarget
{
    QString storageKey;
    QUrl url;
};

class AttachmentsApi
{
public:
    // Plain http storage URLs are accepted only from `plainLoopbackOrigin` (see
    // AttachmentTransfer).
    explicit AttachmentsApi(ApiClient &authorisedClient,
                            std::optional<QUrl> plainLoopbackOrigin = std::nullopt);

    QCoro::Task<UploadTarget> requestUploadUrl(qint64 sizeBytes);
    QCoro::Task<void> uploadToUrl(QUrl uploadUrl, QString file);
    // Uploads `size` bytes read from `body` as they become available (see AttachmentTransfer).
    QCoro::Task<void> uploadToUrl(QUrl uploadUrl, QIODevice &body, qint64 size);
    // Downloads into "<file>.part", resuming what an earlier attempt left there, and renames it
    // to `file` once the whole body has arrived.
    QCoro::Task<void> downloadToFile(QString storageKey, QString file);
    // Downloads into `partFile` as downloadToFile does, without the rename: the part is whole
    // when this returns.
    QCoro::Task<void> downloadToPart(QString storageKey, QString partFile,
                                     PartProgress progress = {});

private:
    QCoro::Task<QUrl> requestDownloadUrl(QString storageKey);

    ApiClient &m_authorisedClient;
    AttachmentTransfer m_plainClient;
};

} // namespace kiveta

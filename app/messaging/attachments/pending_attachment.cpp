/*
 * Builds the entry for a prepared photo, which starts out as uploading because neither a record
 * nor a failure is set.
 */
#include "app/messaging/attachments/pending_attachment.h"

#include "app/messaging/attachments/photo_preparation.h"

#include <QFileInfo>

namespace kiveta {

QCoro::Task<PendingAttachment> pendingAttachmentOf(QString preparedFile)
{
    PendingAttachment pending;
    pending.name = QFileInfo(preparedFile).fileName();
    pending.preview = co_await previewThumbnail(preparedFile, PendingAttachment::kPreviewLimit);
    // Moved last, since the lines above still read the path.
    pending.file = std::move(preparedFile);
    co_return pending;
}

} // namespace kiveta

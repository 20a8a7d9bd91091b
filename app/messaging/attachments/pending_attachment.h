#pragma once
// A photo waiting in a message that is being written: prepared and previewed as it joins the
// message, then uploaded; the message takes the uploaded records when it is sent.

#include "app/model/payload_kinds.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kiveta {

struct PendingAttachment
{
    static constexpr qsizetype kPreviewLimit = 32768;

    // The prepared copy of the photo.
    QString file{};
    // The file's name without its folder.
    QString name{};
    std::optional<QByteArray> preview{};
    // None until the upload succeeds.
    std::optional<AttachmentRecord> uploaded{};
    // The upload failed.
    bool failed = false;

    bool uploading() const { return !uploaded && !failed; }
    bool operator==(const PendingAttachment &) const = default;
};

// A prepared photo as it joins the message: its name and a preview within the limit, or none
// when no step of the preview ladder fits.
QCoro::Task<PendingAttachment> pendingAttachmentOf(QString preparedFile);

} // namespace kiveta

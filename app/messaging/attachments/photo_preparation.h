#pragma once
// Photos are re-encoded before they are sent: turned upright, scaled, stripped of metadata and
// written as JPEG, with a small preview for the payload. Decoding and encoding run on worker
// threads; the calling thread only awaits.

#include "app/messaging/attachments/attachment_preview_image.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace kiveta {

// The long side of a prepared photo.
inline constexpr int kPreparedLongSide = 2048;
inline constexpr int kPreparedQuality = 85;

// The folder prepared photos are written to: the attachments folder in the cache folder.
QString preparedPhotosFolder();

// The short side that brings the long side of a width × height picture down to 2048.
int preparedShortSide(int width, int height);

// Writes the re-encoded photo as "ready-<random id>.jpg" in the attachments folder and gives its
// path; nothing on any failure.
QCoro::Task<std::optional<QString>> prepareImage(QString source);
// The first step of the preview ladder whose JPEG fits the limit; nothing when none fits.
QCoro::Task<std::optional<QByteArray>> previewThumbnail(QString source, qsizetype limit);
// The picture in the file, upright, with its short side at most `shortSide`, as JPEG.
QCoro::Task<std::optional<QByteArray>> resizeImageBytes(QString source, int quality, int shortSide);
// The same for picture bytes received from elsewhere, decoded under the tighter received limits.
QCoro::Task<std::optional<QByteArray>> resizePreviewImage(QByteArray bytes, int quality,
                                                          int shortSide);

// Deletes one prepared photo once it is uploaded; paths that are not prepared photos in the
// attachments folder are left alone.
void removePreparedPhoto(const QString &path);
// Deletes every prepared photo left over (at start and at sign-out).
void removePreparedPhotos();

// Decodes a picture that came from another device or the network, refusing pictures larger than
// kMaxReceivedSide on a side or needing more memory than the received allocation limit.
inline constexpr int kMaxReceivedSide = 4096;
QImage decodeReceivedImage(const QByteArray &bytes);
// The preview of an attachment at the source's scale; a null image when it cannot be decoded.
QImage decodePreviewImage(const AttachmentPreviewImage &image);

// The composer's notice for photos left out of a message or not prepared.
std::optional<QString> photoLimitNotice(int leftOut, int failed);

} // namespace kiveta

/*
 * Turns picture files and bytes into upright, metadata-free JPEGs, and manages the folder where
 * prepared copies are kept. The coroutines wrap a job in guardedJob, run it on a QtConcurrent
 * worker and await its future. Inside a job the picture passes through decodeLimited,
 * uprightScaled and encodeJpeg, and a failure at any stage ends as an empty optional. Names from
 * randomPreparedName must match preparedNamePattern, because the clean-up functions delete nothing
 * else.
 */
#include "app/messaging/attachments/photo_preparation.h"

#include "app/core/app_folders.h"
#include "app/core/private_files.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cmath>
#include <utility>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

// Bounds for one decode. A side limit alone is not enough: 20000 × 10000 passes 30000 a side, yet
// its 200 million pixels exceed the 120 million allowed for own photos. The allocation limit, in
// MiB, is enforced by Qt's reader itself.
struct DecodeLimits
{
    int maxSide;
    qint64 maxPixels;
    int allocationMiB;
};

// The user's own photos: large camera pictures pass, a decompression bomb does not.
constexpr DecodeLimits kOwnPhotoLimits{30000, 120'000'000, 512};
// Pictures from other devices and web pages, which are small by design.
constexpr DecodeLimits kReceivedLimits{kMaxReceivedSide, qint64(kMaxReceivedSide) * kMaxReceivedSide,
                                       64};

// One attempt at a preview: the largest short side, in pixels, and the JPEG quality to encode it
// with.
struct LadderStep
{
    int shortSide;
    int quality;
};

// Order matters, as the first step that fits wins. Quality falls at one size before the size
// drops, and then starts a little higher again: 320 at 28 is followed by 224 at 34.
constexpr std::array<LadderStep, 8> kPreviewLadder{{
    {320, 55}, {320, 40}, {320, 28}, {224, 34}, {224, 24}, {160, 30}, {160, 22}, {128, 26}}};

// The optional .tmp ending lets clean-up also remove a temporary left beside a prepared photo.
const QRegularExpression &preparedNamePattern()
{
    static const QRegularExpression pattern(u"^ready-[0-9a-f]{32}\\.jpg(\\.tmp)?$"_s);
    return pattern;
}

// Decodes upright (EXIF orientation applied) within the limits; a null image on any failure.
QImage decodeLimited(QImageReader &reader, const DecodeLimits &limits)
{
    reader.setAutoTransform(true);
    reader.setAllocationLimit(limits.allocationMiB);
    // The size comes from the picture's header, so an oversized one is refused before its pixels
    // are decoded. An invalid size means the format did not tell, and then the check after reading
    // decides.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limits.maxSide || size.height() > limits.maxSide ||
                           qint64(size.width()) * size.height() > limits.maxPixels))
        return {};
    QImage image = reader.read();
    if (image.width() > limits.maxSide || image.height() > limits.maxSide)
        return {};
    return image;
}

// Scales so that the short side is at most `shortSide` and draws onto an opaque white canvas:
// transparent parts come out white, and the copy carries none of the source's metadata.
QImage uprightScaled(const QImage &image, int shortSide)
{
    // Never below 1, so small pictures are not enlarged. For 4000 × 3000 and a short side of 320
    // the scale is 9.375, which gives 426 × 320 after rounding down.
    const double scale = std::max(1.0, std::min(image.width(), image.height()) / double(shortSide));
    QImage scaled = image;
    if (scale > 1) {
        // At least one pixel, because a very narrow picture could otherwise round down to an empty
        // image.
        const int width = std::max(1, int(std::floor(image.width() / scale)));
        const int height = std::max(1, int(std::floor(image.height() / scale)));
        scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage clean(scaled.size(), QImage::Format_RGB32);
    clean.fill(Qt::white);
    QPainter painter(&clean);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return clean;
}

std::optional<QByteArray> encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

// A failed decode arrives here as a null image and becomes an empty result, so callers need no
// check of their own between decoding and encoding.
std::optional<QByteArray> resizeDecoded(const QImage &image, int quality, int shortSide)
{
    if (image.isNull())
        return std::nullopt;
    return encodeJpeg(uprightScaled(image, shortSide), quality);
}

QImage decodeFile(const QString &source)
{
    QImageReader reader(source);
    return decodeLimited(reader, kOwnPhotoLimits);
}

QImage decodeBytes(const QByteArray &bytes, const DecodeLimits &limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decodeLimited(reader, limits);
}

// Worker jobs never let an exception (an allocation failure, say) escape into the future.
template <typename Job>
auto guardedJob(Job job)
{
    // The return type is spelled out because the two branches return different types; the job's
    // own result must therefore be an optional that std::nullopt converts to.
    return [job = std::move(job)]() -> decltype(job()) {
        try {
            return job();
        } catch (...) {
            return std::nullopt;
        }
    };
}

QString randomPreparedName()
{
    // Four 32-bit words make 16 bytes, hence the 32 hex digits that preparedNamePattern expects.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray id(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return u"ready-"_s + QString::fromLatin1(id.toHex()) + u".jpg"_s;
}

std::optional<QString> prepareInWorker(const QString &source)
{
    QImageReader probe(source);
    const QSize size = probe.size();
    // The probe reads the size as stored, before any EXIF turn. That does no harm, since
    // preparedShortSide gives the same answer with width and height swapped. An unreadable file
    // yields an invalid size and the fallback side, and then fails in decodeFile.
    const int side = preparedShortSide(size.width(), size.height());
    const std::optional<QByteArray> bytes = resizeDecoded(decodeFile(source), kPreparedQuality, side);
    if (!bytes)
        return std::nullopt;
    const QString path = QDir(preparedPhotosFolder()).filePath(randomPreparedName());
    // Reached only with a complete JPEG in memory, so a failed decode or encode leaves no file
    // behind. An exception from here becomes an empty result in guardedJob.
    writeFileAtomically(path, *bytes);
    return path;
}

std::optional<QByteArray> previewInWorker(const QString &source, qsizetype limit)
{
    // Decoded once and reused for every step; only scaling and encoding are repeated.
    const QImage image = decodeFile(source);
    for (const LadderStep &step : kPreviewLadder) {
        std::optional<QByteArray> bytes = resizeDecoded(image, step.quality, step.shortSide);
        // A null image or a failed encode would not improve at a smaller step, so the search ends.
        if (!bytes)
            return std::nullopt;
        if (bytes->size() <= limit)
            return bytes;
    }
    return std::nullopt;
}

} // namespace

QString preparedPhotosFolder()
{
    return QDir(cacheFolder()).filePath(u"attachments"_s);
}

int preparedShortSide(int width, int height)
{
    // Covers the invalid size of an unreadable picture and keeps the division below away from
    // zero.
    if (width < 1 || height < 1)
        return kPreparedLongSide;
    const int longSide = std::max(width, height);
    const int shortSide = std::min(width, height);
    if (longSide <= kPreparedLongSide)
        return shortSide;
    // 4000 × 3000 gives 3000 × 2048 / 4000 = 1536. A strip of 2049 × 1 rounds to 1, and the lower
    // bound keeps even thinner ratios from reaching 0.
    return std::max(1, int(std::lround(double(shortSide) * kPreparedLongSide / longSide)));
}

QCoro::Task<std::optional<QString>> prepareImage(QString source)
{
    // The path is captured by value, so the worker shares no variable with the awaiting coroutine.
    auto job = guardedJob([source]() -> std::optional<QString> { return prepareInWorker(source); });
    QFuture<std::optional<QString>> future = QtConcurrent::run(job);
    std::optional<QString> path = co_await future;
    co_return path;
}

QCoro::Task<std::optional<QByteArray>> previewThumbnail(QString source, qsizetype limit)
{
    auto job = guardedJob(
        [source, limit]() -> std::optional<QByteArray> { return previewInWorker(source, limit); });
    QFuture<std::optional<QByteArray>> future = QtConcurrent::run(job);
    std::optional<QByteArray> bytes = co_await future;
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> resizeImageBytes(QString source, int quality, int shortSide)
{
    auto job = guardedJob([source, quality, shortSide]() -> std::optional<QByteArray> {
        return resizeDecoded(decodeFile(source), quality, shortSide);
    });
    QFuture<std::optional<QByteArray>> future = QtConcurrent::run(job);
    std::optional<QByteArray> bytes = co_await future;
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> resizePreviewImage(QByteArray bytes, int quality,
                                                          int shortSide)
{
    auto job = guardedJob([bytes, quality, shortSide]() -> std::optional<QByteArray> {
        // Uses the received limits, so a side over 4096 is refused even when the requested output
        // is tiny.
        return resizeDecoded(decodeBytes(bytes, kReceivedLimits), quality, shortSide);
    });
    QFuture<std::optional<QByteArray>> future = QtConcurrent::run(job);
    std::optional<QByteArray> resized = co_await future;
    co_return resized;
}

void removePreparedPhoto(const QString &path)
{
    const QFileInfo file(path);
    // Both conditions must hold: the file lies directly in the attachments folder and its name is
    // one this code generates. Making both paths absolute lets a relative path compare correctly.
    if (file.absolutePath() == QFileInfo(preparedPhotosFolder()).absoluteFilePath() &&
        preparedNamePattern().match(file.fileName()).hasMatch())
        QFile::remove(file.absoluteFilePath());
}

void removePreparedPhotos()
{
    QDir folder(preparedPhotosFolder());
    // The wildcard only narrows the listing; the full pattern decides, so a file such as
    // "ready-notes.jpg" stays.
    const QStringList names = folder.entryList({u"ready-*"_s}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (preparedNamePattern().match(name).hasMatch())
            folder.remove(name);
    }
}

QImage decodeReceivedImage(const QByteArray &bytes)
{
    return decodeBytes(bytes, kReceivedLimits);
}

QImage decodePreviewImage(const AttachmentPreviewImage &image)
{
    QImage decoded = decodeReceivedImage(image.preview);
    // Changes no pixels: a 40 × 20 picture at scale 2 is laid out as 20 × 10. A scale of zero or
    // less leaves the ratio as decoded.
    if (!decoded.isNull() && image.scale > 0)
        decoded.setDevicePixelRatio(image.scale);
    return decoded;
}

// Either count may be zero, and with both zero there is no notice. Of leftOut only its being
// positive matters, while failed picks between a singular phrase and one that ends in the number.
std::optional<QString> photoLimitNotice(int leftOut, int failed)
{
    QStringList parts;
    if (leftOut > 0)
        parts.append(u"в одно сообщение помещается не больше 4 фото"_s);
    if (failed == 1)
        parts.append(u"одно изображение не удалось подготовить"_s);
    else if (failed > 1)
        parts.append(u"не удалось подготовить изображений: "_s + QString::number(failed));
    if (parts.isEmpty())
        return std::nullopt;
    return u"Взял не всё: "_s + parts.join(u"; "_s);
}

} // namespace kiveta

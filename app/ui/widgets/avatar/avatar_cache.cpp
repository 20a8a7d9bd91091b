/*
 * Serves avatar bytes from memory, a running load, the disk or the fetch function, in that order,
 * and turns them into round images for painting. requestImage starts loadImage, which gets its
 * bytes through bytesFor, decodes them on a worker thread and reports by signal. File work and
 * decoding in the thread pool get copies of paths and bytes, not the cache itself. The cache can
 * be destroyed during a wait, so the coroutines check a QPointer before touching members again.
 */
#include "app/ui/widgets/avatar/avatar_cache.h"

#include "app/core/app_folders.h"
#include "app/core/guarded_task.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/widgets_style.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace kiveta {

namespace {

// Avatars are small; a larger picture is not one, and is never decoded.
constexpr int kMaxDecodedSide = 4096;
// Enough for the largest accepted picture at four bytes a pixel: 4096 * 4096 * 4 bytes is 64 MiB.
constexpr int kDecodeAllocationMiB = 64;

std::optional<QByteArray> readAvatarFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file counts as missing, so loadBytes goes on to the network.
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool writeAvatarFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Keeps the newest files; each deletion's failure is ignored.
void trimAvatarFolder(const QString &folder, int keep)
{
    // Sorted newest first, so the files from index keep onwards are the oldest: with 130 files and
    // keep at 128, the last two go.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    for (qsizetype i = keep; i < files.size(); ++i)
        QFile::remove(files[i].filePath());
}

QImage decodeRoundAvatar(const QByteArray &bytes, int pixels)
{
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(kDecodeAllocationMiB);
        // Read before decoding, so an oversized picture is turned away early. Where the size
        // cannot be told in advance, the allocation limit still applies.
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide))
            return {};
        return roundAvatarImage(reader.read(), pixels);
    } catch (...) {
        return {};
    }
}

} // namespace

std::optional<QString> avatarCacheId(const QString &address)
{
    if (address.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

AvatarCacheOptions defaultAvatarCacheOptions()
{
    return {.folder = {}, .imageBudgetBytes = style::kWidgets.avatar.imageBudgetBytes};
}

AvatarCache::AvatarCache(Fetch fetch, AvatarCacheOptions options, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_options(std::move(options))
    , m_images(m_options.imageBudgetBytes)
{}

std::optional<QByteArray> AvatarCache::cachedBytes(const QString &address) const
{
    const auto held = m_memory.constFind(address);
    if (held == m_memory.constEnd())
        return std::nullopt;
    return *held;
}

QString AvatarCache::avatarFile(const QString &address)
{
    const std::optional<QString> id = avatarCacheId(address);
    if (!id)
        return {};
    // The default folder is looked up on first use and then kept. After a failure it stays empty,
    // so the next call tries again; an empty result means going without the disk.
    if (m_options.folder.isEmpty()) {
        try {
            m_options.folder = cacheFolder() + QStringLiteral("/avatars");
        } catch (const std::exception &) {
            return {};
        }
    }
    if (!QDir().mkpath(m_options.folder))
        return {};
    return m_options.folder + QLatin1Char('/') + *id + QStringLiteral(".jpg");
}

QCoro::Task<std::optional<QByteArray>> AvatarCache::bytesFor(QString address)
{
    if (address.isEmpty())
        co_return std::nullopt;
    if (const auto held = m_memory.constFind(address); held != m_memory.constEnd())
        co_return *held;
    std::shared_ptr<Load> load = m_inFlight.value(address);
    if (!load) {
        // If trackedLoad ends before start returns, its removal has already run; an entry inserted
        // after that would stay and pass its old result to later callers.
        load = Load::start(trackedLoad(address));
        // A load that finished at once has nothing left to share.
        if (!load->done())
            m_inFlight.insert(address, load);
    }
    // The local pointer keeps the load alive for this caller after trackedLoad has removed it from
    // the map.
    co_return co_await load->wait();
}

QCoro::Task<std::optional<QByteArray>> AvatarCache::trackedLoad(QString address)
{
    QPointer<AvatarCache> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await loadBytes(address);
    } catch (...) {
        // A fetch that throws is a failed one: nothing is remembered.
    }
    // Reached after success, failure and exception alike, so that a later request can start a new
    // load.
    if (self)
        m_inFlight.remove(address);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> AvatarCache::loadBytes(QString address)
{
    QPointer<AvatarCache> self(this);
    if (const QString file = avatarFile(address); !file.isEmpty() && QFile::exists(file)) {
        std::optional<QByteArray> stored = co_await QtConcurrent::run(&readAvatarFile, file);
        if (!self)
            co_return std::nullopt;
        if (stored) {
            m_memory.insert(address, *stored);
            co_return stored;
        }
    }
    std::optional<QByteArray> fetched = co_await m_fetch(address);
    if (!self || !fetched || fetched->isEmpty())
        co_return std::nullopt;
    // In memory before the disk write, so cachedBytes can answer meanwhile; a failed write does
    // not lose the fetched bytes.
    m_memory.insert(address, *fetched);
    co_await saveToDisk(address, *fetched);
    co_return fetched;
}

QCoro::Task<void> AvatarCache::saveToDisk(QString address, QByteArray bytes)
{
    QPointer<AvatarCache> self(this);
    const QString file = avatarFile(address);
    if (file.isEmpty())
        co_return;
    const bool written = co_await QtConcurrent::run(&writeAvatarFile, file, bytes);
    // The trim runs once per cache object, after its first successful write.
    if (!self || !written || m_trimmed)
        co_return;
    // Set before the trim starts, so the writes that follow start no second one.
    m_trimmed = true;
    co_await QtConcurrent::run(&trimAvatarFolder, m_options.folder, kDiskFiles);
}

QImage AvatarCache::cachedImage(const QString &address, int pixels)
{
    return m_images.find(address, pixels);
}

void AvatarCache::requestImage(const QString &address, int pixels)
{
    if (address.isEmpty() || pixels <= 0 || !m_images.find(address, pixels).isNull())
        return;
    // Keyed by size as well: two sizes of one photo are decoded separately but share one load of
    // the bytes.
    const QPair<QString, int> key(address, pixels);
    if (m_imageLoads.contains(key))
        return;
    // Failures count per address, whatever the size. With the default delay, a paint 10 seconds
    // after a failure starts nothing, and one after 30 seconds tries again.
    if (const auto failed = m_failedAt.constFind(address);
        failed != m_failedAt.constEnd() && failed->elapsed() < m_options.retryDelay.count())
        return;
    // Entered before the coroutine starts, as loadImage may run to its removal at once and the key
    // would then stay behind.
    m_imageLoads.insert(key);
    spawnGuarded(loadImage(address, pixels));
}

QCoro::Task<void> AvatarCache::loadImage(QString address, int pixels)
{
    QPointer<AvatarCache> self(this);
    const std::optional<QByteArray> bytes = co_await bytesFor(address);
    if (!self)
        co_return;
    QImage image;
    if (bytes) {
        image = co_await QtConcurrent::run(&decodeRoundAvatar, *bytes, pixels);
        if (!self)
            co_return;
    }
    m_imageLoads.remove({address, pixels});
    if (image.isNull()) {
        // Bytes that arrived but do not decode are dropped, or the retry would read the same ones
        // from memory or disk.
        if (bytes)
            forget(address);
        // Started before the signal, so a slot that asks for the image again meets the retry
        // delay.
        m_failedAt[address].start();
        emit imageFailed(address);
        co_return;
    }
    m_failedAt.remove(address);
    // Stored before the signal, so a slot that repaints at once can find the image.
    m_images.insert(address, pixels, image);
    emit imageReady(address);
}

QCoro::Task<void> AvatarCache::put(QString address, QByteArray bytes)
{
    m_memory.insert(address, bytes);
    // Scaled images of the earlier bytes must go, and a past failure must not hold back the new
    // photo.
    m_images.remove(address);
    m_failedAt.remove(address);
    co_await saveToDisk(std::move(address), std::move(bytes));
}

void AvatarCache::forget(const QString &address)
{
    // The time of the last failure is kept, so painting still waits out the retry delay.
    m_memory.remove(address);
    m_images.remove(address);
    if (const QString file = avatarFile(address); !file.isEmpty())
        QFile::remove(file);
}

} // namespace kiveta

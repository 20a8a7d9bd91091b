#pragma once
// Avatar photos by address for one signed-in account: the downloaded bytes in memory for the run
// and on disk between runs (a folder shared by the computer's accounts, kept to 128 files), and
// round images pre-scaled per painted size in a bounded cache. One download per address at a
// time; every failure leaves the letter showing and a later request tries again.

#include "app/core/shared_result.h"
#include "app/ui/widgets/avatar/avatar_image_cache.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// The file name an avatar is kept under on disk: the SHA-256 of the whole address in hex, as
// different addresses often end in the same segment ("…/avatar"); none for an empty address.
std::optional<QString> avatarCacheId(const QString &address);

struct AvatarCacheOptions
{
    // Where the files go; empty means "avatars" in the application cache folder.
    QString folder;
    // A photo that failed is not asked for again from painting before this has passed.
    std::chrono::milliseconds retryDelay = std::chrono::seconds(30);
    qint64 imageBudgetBytes;
};

AvatarCacheOptions defaultAvatarCacheOptions();

class AvatarCache : public QObject
{
    Q_OBJECT
public:
    // Downloads an address; none on any failure or an empty body. Bound to the users API's
    // download, which refuses addresses outside the backend's own origin.
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QString address)>;
    static constexpr int kDiskFiles = 128;

    explicit AvatarCache(Fetch fetch, AvatarCacheOptions options = defaultAvatarCacheOptions(),
                         QObject *parent = nullptr);

    // The bytes held in memory, without waiting.
    std::optional<QByteArray> cachedBytes(const QString &address) const;
    // From memory, else the download in flight, else the disk file, else the network; none when
    // there is nothing.
    QCoro::Task<std::optional<QByteArray>> bytesFor(QString address);

    // Bytes this device has just uploaded for the address: kept in memory and on disk, so the
    // avatar shows without a download.
    QCoro::Task<void> put(QString address, QByteArray bytes);

    // The round photo at pixels on a side, or a null image when it is not ready.
    QImage cachedImage(const QString &address, int pixels);
    // Makes the round photo ready for painting, then signals imageReady, or imageFailed when
    // there is none or its bytes do not decode. Cheap to call from every paint.
    void requestImage(const QString &address, int pixels);
    // Drops the address from memory, the scaled images and the disk, so the next request
    // downloads it again (used for bytes that do not decode).
    void forget(const QString &address);

signals:
    void imageReady(const QString &address);
    void imageFailed(const QString &address);

private:
    using Load = SharedResult<std::optional<QByteArray>>;

    QString avatarFile(const QString &address);
    QCoro::Task<std::optional<QByteArray>> trackedLoad(QString address);
    QCoro::Task<std::optional<QByteArray>> loadBytes(QString address);
    QCoro::Task<void> saveToDisk(QString address, QByteArray bytes);
    QCoro::Task<void> loadImage(QString address, int pixels);

    Fetch m_fetch;
    AvatarCacheOptions m_options;
    QHash<QString, QByteArray> m_memory;
    QHash<QString, std::shared_ptr<Load>> m_inFlight;
    bool m_trimmed = false;
    AvatarImageCache m_images;
    QSet<QPair<QString, int>> m_imageLoads;
    QHash<QString, QElapsedTimer> m_failedAt;
};

} // namespace kiveta

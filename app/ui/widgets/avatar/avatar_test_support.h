/*
 * Joins a scripted download function to a real AvatarCache that writes into a temporary folder.
 */
#pragma once
// A fake avatar server for the avatar tests: bodies by address, counted downloads, each answered
// a moment later so that concurrent requests overlap.

#include "app/ui/widgets/avatar/avatar_cache.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace kiveta::testing {

struct FakeAvatarServer
{
    // May be changed between requests, for example to let an address succeed after it has failed.
    QHash<QString, QByteArray> bodies;
    QHash<QString, int> downloads;

    // The function keeps a pointer to this server, so the server must outlive the cache and must
    // not be moved.
    AvatarCache::Fetch fetch()
    {
        return [this](QString address) -> QCoro::Task<std::optional<QByteArray>> {
            ++downloads[address];
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Looked up after the wait, so the answer reflects the bodies at that moment.
            const auto body = bodies.constFind(address);
            if (body == bodies.constEnd())
                co_return std::nullopt;
            co_return *body;
        };
    }
};

// PNG is lossless, so tests can compare the decoded colour exactly.
inline QByteArray pngOf(const QColor &colour, QSize size = QSize(64, 64))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The folder and the server must outlive the cache returned.
inline std::unique_ptr<AvatarCache>
avatarCacheIn(const QTemporaryDir &folder, FakeAvatarServer &server,
              std::chrono::milliseconds retryDelay = std::chrono::seconds(30))
{
    AvatarCacheOptions options = defaultAvatarCacheOptions();
    options.folder = folder.path() + QStringLiteral("/avatars");
    options.retryDelay = retryDelay;
    return std::make_unique<AvatarCache>(server.fetch(), options);
}

} // namespace kiveta::testing

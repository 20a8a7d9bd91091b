#pragma once
// Streams attachment ciphertext to and from the storage URLs the backend hands out. Those URLs
// are absolute and carry their own signature, so requests go out without the bearer token or
// any cookie, never follow a redirect, and only over https — or over plain http to the one
// loopback origin a caller allows explicitly (the local backend of development and tests).

#include "app/server/http_client.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// A download's progress: the bytes in the part file, and the whole file's size (-1 unknown).
using PartProgress = std::function<void(qint64 partBytes, qint64 totalBytes)>;

class AttachmentTransfer
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kProgressTimeout{30'000};
    // What a reply may keep in memory before the socket waits for the file to catch up.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    // An origin that is not a loopback http one is ignored.
    explicit AttachmentTransfer(std::optional<QUrl> plainLoopbackOrigin = std::nullopt);

    bool accepts(const QUrl &url) const;

    // PUT of the file's bytes, streamed from the file.
    QCoro::Task<void> upload(QUrl url, QString file);
    // PUT of `size` bytes read from `body` as they become available (a sequential device that
    // may still be filling up); the body must outlive the call. A failed read fails the upload.
    QCoro::Task<void> upload(QUrl url, QIODevice &body, qint64 size);
    // GET streamed into `partFile`. A file already there is resumed with a Range request; a
    // reply that does not continue it exactly removes it. Returns only when the whole body is in
    // the file; an interrupted transfer keeps what arrived for the next attempt. `progress` is
    // told after each write, with the bytes already on disk.
    QCoro::Task<void> download(QUrl url, QString partFile, PartProgress progress = {});

private:
    QCoro::Task<bool> downloadOnce(QUrl url, QString partFile, PartProgress progress);
    net::HttpAccess &network();

    std::optional<QUrl> m_plainOrigin;
    // Made by the first transfer, so that no client loads the network module before it sends.
    std::unique_ptr<net::HttpAccess> m_network;
};

// The loopback http origin of a base URL, for AttachmentTransfer; none for any other base.
std::optional<QUrl> loopbackHttpOrigin(const QUrl &baseUrl);

} // namespace kiveta

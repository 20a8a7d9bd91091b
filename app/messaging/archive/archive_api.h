#pragma once
// The REST routes of the account's server archive: sealed entries under opaque keys, their
// listing and download, the archive switch and its usage. Entry downloads go to absolute URLs
// the server hands out, so they carry no bearer token and are taken over https only (plain http
// only from a loopback host the caller names explicitly, as the tests against the local
// backend do).

#include "app/server/api_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kiveta {

struct ArchiveEntry
{
    QString entryKey;
    qint64 seq = 0;
    QString url; // where the sealed blob is downloaded from
};

struct ArchivePage
{
    QList<ArchiveEntry> entries;
    std::optional<qint64> nextAfter; // none on the last page
};

struct ArchiveSettings
{
    bool enabled = true;
    qint64 removedEntries = 0;
};

struct ArchiveUsage
{
    qint64 bytes = 0;
    qint64 limitBytes = 0;
};

class ArchiveApi
{
public:
    // A sealed entry is at most 256 KiB on the server; anything far larger is not one.
    static constexpr qint64 kMaxBlobBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kDownloadTimeout{20'000};

    // `plainHttpHost`: a loopback host whose plain http entry URLs are taken; empty for none.
    explicit ArchiveApi(ApiClient &client, QString plainHttpHost = {});

    // Whether the server said it stored the blob; a reply without the flag reads as false.
    QCoro::Task<bool> put(QString entryKey, QByteArray blob) const;
    QCoro::Task<void> remove(QString entryKey) const;
    QCoro::Task<ArchivePage> list(qint64 after) const;
    // The blob behind a listing URL. FormatException for a URL this client does not fetch.
    QCoro::Task<QByteArray> download(QString url) const;
    QCoro::Task<ArchiveSettings> getSettings() const;
    QCoro::Task<ArchiveSettings> putSettings(bool enabled) const;
    QCoro::Task<ArchiveUsage> usage() const;

    // https, or http from the allowed loopback host; never with user info.
    bool isFetchable(const QUrl &url) const;

private:
    ApiClient *m_client;
    QString m_plainHttpHost;
    // Cookies off and redirects not followed: a download carries nothing but the signed URL.
    // Made by the first download; a download holds it while it runs.
    mutable std::shared_ptr<net::HttpAccess> m_network;
};

} // namespace kiveta

#pragma once
// The account's one layout on the server, under "/archive/layout", sealed with the archive key:
// read it, and write a new one that the server refuses as stale when another device wrote since
// the version given. Both happen only while the archive can be written. Server refusals never
// reach the caller (they are logged unless the status is 404 or absent); failures of sealing and
// of the native core do.

#include "app/server/api_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kiveta {

struct RemoteLayout
{
    qint64 version = 0;
    std::optional<QByteArray> blob; // opened; none while the server holds no layout
};

struct LayoutPutResult
{
    enum class Kind { stored, stale, notWritten };
    Kind kind = Kind::notWritten;
    qint64 version = 0; // the server's new version when stored
};

// The HTTP exchange; failures are ApiException.
class LayoutArchiveApi
{
public:
    explicit LayoutArchiveApi(ApiClient &client);

    // The version (0 when none) and the sealed blob (none when the server holds no layout).
    QCoro::Task<std::pair<qint64, std::optional<QByteArray>>> getLayout() const;
    // The new version; base version + 1 when the reply names none.
    QCoro::Task<qint64> putLayout(QByteArray sealed, qint64 baseVersion) const;

private:
    ApiClient *m_client;
};

// What the transport needs of the account's archive writer.
struct LayoutArchiveAccess
{
    // The key is held, the server has not switched the archive off and it is not full.
    std::function<bool()> canWrite;
    std::function<std::optional<QByteArray>()> archiveKey;
    // The server said the archive is off: writes stop until its settings are read again.
    std::function<void()> markServerOff;
};

class LayoutTransport
{
public:
    LayoutTransport(LayoutArchiveApi api, LayoutArchiveAccess access);

    // None when the archive cannot be used, the server refused or the blob did not open.
    QCoro::Task<std::optional<RemoteLayout>> fetchLayout() const;
    QCoro::Task<LayoutPutResult> putLayout(QByteArray blob, qint64 baseVersion) const;

private:
    LayoutArchiveApi m_api;
    LayoutArchiveAccess m_access;
};

} // namespace kiveta

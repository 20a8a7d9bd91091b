#pragma once
// The REST calls under "/users": a person's record by path, and bytes such as an avatar image
// from the backend's own origin. Holds only the authorised client.

#include "app/chats/user_record.h"
#include "app/server/api_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kiveta {

class UsersApi
{
public:
    // Larger avatar replies are not taken.
    static constexpr qint64 kMaxDownloadBytes = 512 * 1024;

    explicit UsersApi(ApiClient &client)
        : m_client(client)
    {}

    // "/users/" + userPath(id), "/users/by-username/" + userPath(name) or "/users/me". None when
    // the server answers 404.
    QCoro::Task<std::optional<UserRecord>> getUser(QString path);
    QCoro::Task<std::optional<UserRecord>> userById(QString userId);
    QCoro::Task<std::optional<UserRecord>> userByName(QString username);

    // A path under the base URL or an address within it; an address elsewhere is not asked for,
    // so the bearer token never leaves the backend. Any failure, an empty body or an oversized
    // one gives none.
    QCoro::Task<std::optional<QByteArray>> downloadBytes(QString pathOrUrl);

private:
    ApiClient &m_client;
};

} // namespace kiveta

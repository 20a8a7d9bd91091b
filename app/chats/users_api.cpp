/*
 * Fetches people's records and small downloads through the authorised client. The two lookups only
 * build a path for getUser, which separates a 404 from other HTTP failures and sends a good reply
 * through requestJson to readUserRecord. downloadBytes instead checks an absolute address against
 * the base URL and gives none when the request fails.
 */
#include "app/chats/users_api.h"

#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

#include <QUrl>

namespace kiveta {

namespace {
// Wraps a reply already in hand as a task, the form requestJson takes; getUser has awaited the
// real one to see its status.
QCoro::Task<HttpReply> answered(HttpReply reply)
{
    co_return reply;
}
} // namespace

QCoro::Task<std::optional<UserRecord>> UsersApi::getUser(QString path)
{
    HttpRequest request = jsonRequest("GET", std::move(path));
    std::optional<HttpReply> reply;
    std::optional<ApiException> failure;
    try {
        reply.emplace(co_await m_client.sendAuthorised(std::move(request)));
    } catch (const HttpFailure &error) {
        // A 404 leaves both optionals empty and so becomes none below. No reply at all, or another
        // status such as 403, is thrown.
        if (!error.reply || error.reply->status != 404)
            failure.emplace(apiErrorFrom(error));
    }
    if (failure)
        throw *failure;
    if (!reply)
        co_return std::nullopt;
    std::function<UserRecord(const nlohmann::json &)> reader = readUserRecord;
    QCoro::Task<HttpReply> replied = answered(std::move(*reply));
    const UserRecord user = co_await requestJson<UserRecord>(std::move(replied), std::move(reader));
    co_return std::optional<UserRecord>(user);
}

QCoro::Task<std::optional<UserRecord>> UsersApi::userById(QString userId)
{
    return getUser(QStringLiteral("/users/") + pathSegment(userId));
}

QCoro::Task<std::optional<UserRecord>> UsersApi::userByName(QString username)
{
    return getUser(QStringLiteral("/users/by-username/") + pathSegment(username));
}

QCoro::Task<std::optional<QByteArray>> UsersApi::downloadBytes(QString pathOrUrl)
{
    QString path = pathOrUrl;
    const QUrl address(pathOrUrl);
    if (!address.isRelative()) {
        const QUrl base = m_client.baseUrl();
        const QString basePath =
            base.path().endsWith(QLatin1Char('/')) ? base.path().chopped(1) : base.path();
        // The added slash stops look-alike paths: with base path "/api", "/api/a.png" passes and
        // "/apix/a.png" does not.
        if (address.scheme() != base.scheme() || address.host() != base.host() ||
            address.port(-1) != base.port(-1) ||
            !address.path().startsWith(basePath + QLatin1Char('/')))
            co_return std::nullopt;
        // With base path "/api", "/api/a.png?v=2" is requested as "/a.png?v=2".
        path = address.path(QUrl::FullyEncoded).mid(basePath.size());
        if (address.hasQuery())
            path += QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    }
    HttpRequest request;
    request.path = path;
    std::optional<HttpReply> reply;
    try {
        reply.emplace(co_await m_client.sendAuthorised(std::move(request)));
    } catch (...) {
        // An avatar that does not come is drawn from the name instead.
    }
    if (!reply || reply->body.isEmpty() || reply->body.size() > kMaxDownloadBytes)
        co_return std::nullopt;
    co_return reply->body;
}

} // namespace kiveta

/*
 * Builds the archive requests and turns the replies into plain structs. The JSON routes go through
 * the shared ApiClient with authorisation and hand the body to a small reader, where absent
 * optional fields fall back to defaults and malformed entries or numbers throw FormatException.
 * Downloads take another way: the URL is checked with isFetchable and fetched through a separate
 * HttpAccess, with a size limit, and a failed transfer is reported as ApiException.
 */
#include "app/messaging/archive/archive_api.h"

#include "app/server/api_base.h"
#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

#include <limits>

namespace kiveta {

namespace {

QString entryPath(const QString &entryKey)
{
    return QStringLiteral("/archive/") + pathSegment(entryKey);
}

// Only a real JSON boolean counts; the number 1 or a text gives the fallback, as does a missing
// field or a body that is not an object.
bool flagOr(const nlohmann::json &json, const char *key, bool fallback)
{
    if (!json.is_object())
        return fallback;
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Numbers are truncated to integers; anything else fails the read.
qint64 integerOf(const nlohmann::json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return qint64(value.get<double>());
    throw FormatException(QStringLiteral("expected a number"));
}

// A missing or null field gives the fallback, but unlike in flagOr a present value of the wrong
// type throws.
qint64 integerOr(const nlohmann::json &json, const char *key, qint64 fallback)
{
    if (!json.is_object())
        return fallback;
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return fallback;
    return integerOf(*it);
}

ArchiveEntry entryOf(const nlohmann::json &json)
{
    const auto key = json.find("entryKey");
    const auto seq = json.find("seq");
    const auto url = json.find("url");
    // For a value that is not an object find gives end(), so the lookups above may come before
    // this check, and the order of the conditions keeps an end iterator from being dereferenced.
    // One bad entry fails the whole page.
    if (!json.is_object() || key == json.end() || !key->is_string() || seq == json.end() ||
        url == json.end() || !url->is_string())
        throw FormatException(QStringLiteral("unexpected archive entry"));
    return ArchiveEntry{QString::fromStdString(key->get<std::string>()), integerOf(*seq),
                        QString::fromStdString(url->get<std::string>())};
}

ArchivePage pageOf(const nlohmann::json &json)
{
    ArchivePage page;
    // A null body reads as an empty last page: no entries and no nextAfter.
    if (json.is_null())
        return page;
    if (!json.is_object())
        throw FormatException(QStringLiteral("expected an object"));
    const auto entries = json.find("entries");
    if (entries != json.end() && !entries->is_null()) {
        if (!entries->is_array())
            throw FormatException(QStringLiteral("expected a list"));
        page.entries.reserve(qsizetype(entries->size()));
        for (const auto &entry : *entries)
            page.entries.append(entryOf(entry));
    }
    const auto next = json.find("nextAfter");
    if (next != json.end() && !next->is_null())
        page.nextAfter = integerOf(*next);
    return page;
}

// The failure of a download as the REST wrappers give it: with the reply's status, or without
// one when nothing came back.
ApiException downloadFailure(const QString &url, HttpFailure::Kind kind,
                             std::optional<HttpReply> reply = std::nullopt)
{
    HttpRequest request;
    request.path = url;
    return apiErrorFrom(HttpFailure(kind, std::move(request), std::move(reply)));
}

} // namespace

// The loopback test runs before the host is moved from. Any other host is replaced by an empty
// one, which turns plain http off without an error. The client is kept by pointer and must outlive
// the calls made here.
ArchiveApi::ArchiveApi(ApiClient &client, QString plainHttpHost)
    : m_client(&client)
    , m_plainHttpHost(isLoopbackHost(plainHttpHost) ? std::move(plainHttpHost) : QString())
{
}

QCoro::Task<bool> ArchiveApi::put(QString entryKey, QByteArray blob) const
{
    // The doubled braces make an object with one field. Base64 turns 3 bytes into 4 characters, so
    // a blob of 262144 bytes travels as 349528 characters.
    nlohmann::ordered_json body = {{"blob", blob.toBase64().toStdString()}};
    HttpRequest request = jsonRequest("PUT", entryPath(entryKey), std::move(body));
    std::function<bool(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return flagOr(json, "stored", false);
    };
    co_return co_await requestJson<bool>(m_client->sendAuthorised(std::move(request)),
                                         std::move(reader), true);
}

QCoro::Task<void> ArchiveApi::remove(QString entryKey) const
{
    HttpRequest request = jsonRequest("DELETE", entryPath(entryKey));
    co_await requestIgnoringBody(m_client->sendAuthorised(std::move(request)));
}

QCoro::Task<ArchivePage> ArchiveApi::list(qint64 after) const
{
    HttpRequest request =
        jsonRequest("GET", QStringLiteral("/archive?after=") + QString::number(after));
    std::function<ArchivePage(const nlohmann::json &)> reader = pageOf;
    co_return co_await requestJson<ArchivePage>(m_client->sendAuthorised(std::move(request)),
                                                std::move(reader), true);
}

// The http host must match in full, letter case aside, while the port is not looked at: with
// localhost allowed, any port on localhost passes, but the same machine named by its numeric
// loopback address does not.
bool ArchiveApi::isFetchable(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    return scheme == QStringLiteral("http") && !m_plainHttpHost.isEmpty() &&
           url.host().compare(m_plainHttpHost, Qt::CaseInsensitive) == 0;
}

QCoro::Task<QByteArray> ArchiveApi::download(QString url) const
{
    // Strict parsing makes a malformed URL invalid, so isFetchable refuses it, where the tolerant
    // mode would try to repair it.
    const QUrl target(url, QUrl::StrictMode);
    if (!isFetchable(target))
        throw FormatException(QStringLiteral("адрес записи архива не принят"));
    if (!m_network)
        m_network = net::networkModule().newHttpAccess();
    const std::shared_ptr<net::HttpAccess> network = m_network;
    net::Request request;
    request.url = target;
    request.transferTimeoutMs = int(kDownloadTimeout.count());
    const std::unique_ptr<net::Reply> reply = network->send(request);
    net::Reply *raw = reply.get();
    // The flag lives in the coroutine frame, which stays in place across the wait below, so the
    // callback may refer to it. It is set before the abort, which may end the wait at once.
    // 1048576 bytes still pass, 1048577 do not.
    bool oversized = false;
    raw->onDownloadProgress([raw, &oversized](qint64 received) {
        if (received > kMaxBlobBytes) {
            oversized = true;
            raw->abort();
        }
    });
    co_await net::ReplyFinished(*raw);
    // Checked before the status, since an aborted reply may already have one, even 200, with only
    // part of the body.
    if (oversized)
        throw downloadFailure(url, HttpFailure::Kind::other);
    HttpReply answer;
    answer.status = raw->status();
    // A cancelled transfer counts as a timeout here, because the abort for size has already been
    // dealt with above.
    if (answer.status == 0) {
        const bool timedOut = raw->failure() == net::Failure::cancelled ||
                              raw->failure() == net::Failure::timeout;
        throw downloadFailure(url, timedOut ? HttpFailure::Kind::timeout
                                            : HttpFailure::Kind::connection);
    }
    // Read before the status check, so that a refusal carries the body of the server's answer as
    // well.
    answer.body = raw->readAll();
    // A redirect is not followed, so it is as much a refusal as an error status.
    if (answer.status < 200 || answer.status >= 300)
        throw downloadFailure(url, HttpFailure::Kind::status, std::move(answer));
    co_return answer.body;
}

QCoro::Task<ArchiveSettings> ArchiveApi::getSettings() const
{
    HttpRequest request = jsonRequest("GET", QStringLiteral("/archive/settings"));
    // Reading the settings removes nothing, hence the fixed 0; without the flag the archive counts
    // as enabled.
    std::function<ArchiveSettings(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return ArchiveSettings{flagOr(json, "enabled", true), 0};
    };
    co_return co_await requestJson<ArchiveSettings>(m_client->sendAuthorised(std::move(request)),
                                                    std::move(reader), true);
}

QCoro::Task<ArchiveSettings> ArchiveApi::putSettings(bool enabled) const
{
    nlohmann::ordered_json body = {{"enabled", enabled}};
    HttpRequest request = jsonRequest("PUT", QStringLiteral("/archive/settings"), std::move(body));
    // The fallback is the value just sent: after putSettings(false), a reply without fields reads
    // as disabled with 0 entries removed.
    std::function<ArchiveSettings(const nlohmann::json &)> reader =
        [enabled](const nlohmann::json &json) {
            return ArchiveSettings{flagOr(json, "enabled", enabled),
                                   integerOr(json, "removedEntries", 0)};
        };
    co_return co_await requestJson<ArchiveSettings>(m_client->sendAuthorised(std::move(request)),
                                                    std::move(reader), true);
}

QCoro::Task<ArchiveUsage> ArchiveApi::usage() const
{
    HttpRequest request = jsonRequest("GET", QStringLiteral("/archive/usage"));
    // A missing limit reads as 0, so a caller cannot tell it from a limit of 0.
    std::function<ArchiveUsage(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return ArchiveUsage{integerOr(json, "bytes", 0), integerOr(json, "limitBytes", 0)};
    };
    co_return co_await requestJson<ArchiveUsage>(m_client->sendAuthorised(std::move(request)),
                                                 std::move(reader), true);
}

} // namespace kiveta

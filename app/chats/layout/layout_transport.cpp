/*
 * Moves the account's layout between its opened form here and the sealed form the server keeps. A
 * read checks archive access, asks the HTTP class for the version and sealed bytes, then opens
 * them; a write seals first and sends along the version it was based on. The HTTP class lets
 * refusals through as exceptions, and the transport turns them into an empty result or a result
 * kind. Each exception is copied out of its handler first, since the logging that may follow has
 * to be awaited.
 */
#include "app/chats/layout/layout_transport.h"

#include "app/bridge/core_errors.h"
#include "app/bridge/core_functions.h"
#include "app/core/crash_log.h"
#include "app/server/api_failure.h"

namespace kiveta {

namespace {

const QString kPath = QStringLiteral("/archive/layout");

// 404 and failures without a reply are expected (an older server, no connection).
QCoro::Task<void> logRefusal(QString what, ApiException error)
{
    // This guard also makes the dereference of the status below valid.
    if (!error.status || *error.status == 404)
        co_return;
    co_await CrashLog().reportError(what + QString::number(*error.status) + QLatin1Char(' ') +
                                        error.message,
                                    CrashSource::optional);
}

qint64 integerOr(const nlohmann::json &json, const char *key, qint64 fallback)
{
    // The presence check has to come before the lookup: indexing a const JSON object with a
    // missing key is undefined.
    if (!json.is_object() || !json.contains(key) || !json[key].is_number())
        return fallback;
    // A fractional number is cut toward zero, so 3.9 reads as 3.
    return json[key].is_number_integer() ? json[key].get<qint64>()
                                         : qint64(json[key].get<double>());
}

} // namespace

// The client is borrowed, and copies of this object share it, so it must outlive every request in
// flight.
LayoutArchiveApi::LayoutArchiveApi(ApiClient &client)
    : m_client(&client)
{}

QCoro::Task<std::pair<qint64, std::optional<QByteArray>>> LayoutArchiveApi::getLayout() const
{
    using Reply = std::pair<qint64, std::optional<QByteArray>>;
    HttpRequest request = jsonRequest("GET", kPath);
    std::function<Reply(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        // A blob that is missing, null or not a string leaves the second half empty: {"version":4}
        // gives version 4 and no blob.
        Reply reply{integerOr(json, "version", 0), std::nullopt};
        if (json.is_object() && json.contains("blob") && json["blob"].is_string())
            reply.second =
                QByteArray::fromBase64(QByteArray::fromStdString(json["blob"].get<std::string>()));
        return reply;
    };
    QCoro::Task<HttpReply> sent = m_client->sendAuthorised(std::move(request));
    Reply reply = co_await requestJson<Reply>(std::move(sent), std::move(reader), true);
    co_return reply;
}

QCoro::Task<qint64> LayoutArchiveApi::putLayout(QByteArray sealed, qint64 baseVersion) const
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // JSON text cannot carry raw bytes, so the sealed blob travels as base64.
    body["blob"] = sealed.toBase64().toStdString();
    body["baseVersion"] = baseVersion;
    HttpRequest request = jsonRequest("PUT", kPath, std::move(body));
    std::function<qint64(const nlohmann::json &)> reader =
        [baseVersion](const nlohmann::json &json) {
            return integerOr(json, "version", baseVersion + 1);
        };
    QCoro::Task<HttpReply> sent = m_client->sendAuthorised(std::move(request));
    const qint64 version = co_await requestJson<qint64>(std::move(sent), std::move(reader), true);
    co_return version;
}

LayoutTransport::LayoutTransport(LayoutArchiveApi api, LayoutArchiveAccess access)
    : m_api(api)
    , m_access(std::move(access))
{}

QCoro::Task<std::optional<RemoteLayout>> LayoutTransport::fetchLayout() const
{
    const LayoutArchiveApi api = m_api;
    // Reads are gated by the write check too, so a full or switched-off archive sends no request
    // at all.
    const std::optional<QByteArray> key =
        m_access.canWrite() ? m_access.archiveKey() : std::nullopt;
    if (!key)
        co_return std::nullopt;
    std::optional<std::pair<qint64, std::optional<QByteArray>>> reply;
    std::optional<ApiException> refusal;
    try {
        reply = co_await api.getLayout();
    } catch (const ApiException &error) {
        refusal.emplace(error);
    }
    if (refusal)
        co_await logRefusal(QStringLiteral("чтение раскладки: "), *refusal);
    if (!reply)
        co_return std::nullopt;
    RemoteLayout remote{reply->first, std::nullopt};
    // The version is still returned without a blob, so the caller can base a first upload on it.
    if (!reply->second)
        co_return remote;
    QByteArray sealed = *reply->second;
    QByteArray archiveKey = *key;
    try {
        remote.blob = co_await openWithArchiveKey(std::move(archiveKey), std::move(sealed));
    } catch (const CoreEnumError<ArchiveError> &) {
        // Reported below: a co_await may not stand inside a handler.
    }
    if (!remote.blob) {
        co_await CrashLog().reportError(QStringLiteral("раскладка не открылась ключом архива"),
                                        CrashSource::optional);
        co_return std::nullopt;
    }
    co_return remote;
}

QCoro::Task<LayoutPutResult> LayoutTransport::putLayout(QByteArray blob, qint64 baseVersion) const
{
    // Both members are copied because they are used after suspension, when the transport itself
    // may be gone.
    const LayoutArchiveApi api = m_api;
    const LayoutArchiveAccess access = m_access;
    std::optional<QByteArray> key = access.canWrite() ? access.archiveKey() : std::nullopt;
    if (!key)
        co_return LayoutPutResult{};
    // Sealing stands outside the try block, so its failures reach the caller instead of becoming a
    // result.
    QByteArray sealed = co_await sealWithArchiveKey(std::move(*key), std::move(blob));
    std::optional<ApiException> refusal;
    try {
        const qint64 version = co_await api.putLayout(std::move(sealed), baseVersion);
        co_return LayoutPutResult{LayoutPutResult::Kind::stored, version};
    } catch (const ApiException &error) {
        refusal.emplace(error);
    }
    // A stored write has already returned, so the refusal is set here. The code decides, not the
    // HTTP status, and a stale write is not logged.
    if (refusal->code == QStringLiteral("layout_stale"))
        co_return LayoutPutResult{LayoutPutResult::Kind::stale, 0};
    if (refusal->code == QStringLiteral("archive_off"))
        access.markServerOff();
    else
        co_await logRefusal(QStringLiteral("запись раскладки: "), *refusal);
    co_return LayoutPutResult{};
}

} // namespace kiveta

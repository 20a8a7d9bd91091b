/*
 * Sends one HTTP request per call and ends in one of two ways: a reply whose status is below 400,
 * or a thrown HttpFailure that hands the request back to the caller. The transport joins the path
 * to the base URL, passes the transfer to the network module and runs one watchdog timer beside
 * it. When the transfer has finished, the outcome is judged in a fixed order: own time-out, size
 * cap or refused redirect, no status, error status.
 */
#include "app/server/http_client.h"

#include <QTimer>

#include <memory>

namespace kiveta {

namespace {

// The first match wins, whatever its case. A missing header and one with an empty value both give
// an empty array.
QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpFailure::Kind kindOf(net::Failure failure)
{
    switch (failure) {
    case net::Failure::timeout: return HttpFailure::Kind::timeout;
    case net::Failure::cancelled: return HttpFailure::Kind::cancelled;
    case net::Failure::connection: return HttpFailure::Kind::connection;
    case net::Failure::none:
    case net::Failure::refusedRedirect:
    case net::Failure::other: break;
    }
    return HttpFailure::Kind::other;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

// Replaces the value of the first entry with this name and keeps the spelling already stored
// there; appends only when no entry matches.
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpReply::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

std::optional<nlohmann::json> HttpReply::json() const
{
    if (body.isEmpty())
        return std::nullopt;
    // With exceptions turned off, malformed text comes back as a discarded value instead of a
    // throw.
    auto value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

HttpFailure::HttpFailure(Kind kind_, HttpRequest request_, std::optional<HttpReply> reply_)
    : kind(kind_)
    , request(std::move(request_))
    , reply(std::move(reply_))
{
}

HttpTransport::HttpTransport(QUrl baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
}

QUrl HttpTransport::urlFor(const QString &path) const
{
    // The base loses its trailing slash and the path gains a leading one if needed, so "/api/"
    // with "groups" and "/api" with "/groups" both give "/api/groups".
    QString base = m_baseUrl.toString(QUrl::StripTrailingSlash);
    return QUrl(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
}

QCoro::Task<HttpReply> HttpTransport::send(HttpRequest request)
{
    if (!m_network)
        m_network = net::networkModule().newHttpAccess();
    net::Request network;
    network.method = request.method;
    network.url = urlFor(request.path);
    network.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    network.headers.append(request.headers);
    // Raw bytes win when both are set. In a JSON body, invalid UTF-8 is replaced rather than
    // making dump() throw.
    if (request.bytes)
        network.body = *request.bytes;
    else if (request.body)
        network.body = QByteArray::fromStdString(
            request.body->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    network.redirects = net::Redirects::sameOrigin;
    const std::unique_ptr<net::Reply> reply = m_network->send(network);
    net::Reply *raw = reply.get();
    // Time-outs of our own: no progress within the window aborts the request.
    bool timedOut = false;
    bool oversized = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    // start() restarts a running timer: the first window lasts until the headers arrive, then each
    // progress report opens a new one. The total duration is therefore not bounded.
    watchdog.start(kConnectTimeout);
    raw->onMetaData([&watchdog] { watchdog.start(kReceiveTimeout); });
    raw->onDownloadProgress([&watchdog, raw, &oversized](qint64 received) {
        watchdog.start(kReceiveTimeout);
        if (received > kMaxReplyBytes) {
            oversized = true;
            raw->abort();
        }
    });
    co_await net::ReplyFinished(*raw);
    watchdog.stop();

    // The flags come before the status, because a transfer aborted midway may already have one.
    if (timedOut)
        throw HttpFailure(HttpFailure::Kind::timeout, std::move(request));
    if (oversized || raw->failure() == net::Failure::refusedRedirect)
        throw HttpFailure(HttpFailure::Kind::other, std::move(request));
    HttpReply result;
    result.status = raw->status();
    // Status 0 means no HTTP answer, so the kind comes from the network failure.
    if (result.status == 0)
        throw HttpFailure(kindOf(raw->failure()), std::move(request));
    result.body = raw->readAll();
    result.headers = raw->headers();
    if (result.status >= 400)
        throw HttpFailure(HttpFailure::Kind::status, std::move(request), std::move(result));
    co_return result;
}

} // namespace kiveta

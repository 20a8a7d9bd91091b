#include "app/server/http_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace kiveta {

namespace {

QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QStringLiteral("https") ? 443 : 80) ==
               b.port(b.scheme() == QStringLiteral("https") ? 443 : 80);
}

HttpFailure::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError: return HttpFailure::Kind::timeout;
    case QNetworkReply::OperationCanceledError: return HttpFailure::Kind::cancelled;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return HttpFailure::Kind::connection;
    default: return HttpFailure::Kind::other;
    }
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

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
    m_network.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_network.setStrictTransportSecurityEnabled(true);
    // No cookies: the bearer token is the only credential.
    m_network.setCookieJar(nullptr);
}

QUrl HttpTransport::urlFor(const QString &path) const
{
    QString base = m_baseUrl.toString(QUrl::StripTrailingSlash);
    return QUrl(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
}

QCoro::Task<HttpReply> HttpTransport::send(HttpRequest request)
{
    QNetworkRequest network(urlFor(request.path));
    network.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    network.setRawHeader("Accept", "application/json");
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    const QUrl origin = m_baseUrl;
    const QByteArray payload =
        request.bytes ? *request.bytes
        : request.body ? QByteArray::fromStdString(request.body->dump(-1, ' ', false,
                                                                      nlohmann::ordered_json::error_handler_t::replace))
                       : QByteArray();
    std::unique_ptr<QNetworkReply> reply(
        request.body || request.bytes ? m_network.sendCustomRequest(network, request.method, payload)
                                      : m_network.sendCustomRequest(network, request.method));
    QNetworkReply *raw = reply.get();
    auto refusedRedirect = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, origin, refusedRedirect](const QUrl &target) {
        if (sameOrigin(origin, target)) {
            emit raw->redirectAllowed();
        } else {
            *refusedRedirect = true;
            raw->abort();
        }
    });
    // Time-outs of our own: no progress within the window aborts the request.
    auto timedOut = std::make_shared<bool>(false);
    auto oversized = std::make_shared<bool>(false);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    watchdog.start(kConnectTimeout);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &watchdog,
                     [&watchdog] { watchdog.start(kReceiveTimeout); });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &watchdog,
                     [&watchdog, raw, oversized](qint64 received, qint64) {
                         watchdog.start(kReceiveTimeout);
                         if (received > kMaxReplyBytes) {
                             *oversized = true;
                             raw->abort();
                         }
                     });
    co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    watchdog.stop();

    if (*timedOut)
        throw HttpFailure(HttpFailure::Kind::timeout, std::move(request));
    if (*oversized || *refusedRedirect)
        throw HttpFailure(HttpFailure::Kind::other, std::move(request));
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpFailure(kindOf(raw->error()), std::move(request));
    HttpReply result;
    result.status = status.toInt();
    result.body = raw->readAll();
    for (const auto &pair : raw->rawHeaderPairs())
        result.headers.append(pair);
    if (result.status >= 400)
        throw HttpFailure(HttpFailure::Kind::status, std::move(request), std::move(result));
    co_return result;
}

} // namespace kiveta

/*
 * Fetches a page hop by hop, and each hop goes through the same stages: scheme check, address
 * check, a request pinned to the checked address, then a read that stops at the cap. Redirects are
 * followed by hand in fetchLimited, because a redirect taken inside the network layer would skip
 * those checks. Every refusal or failure ends as an empty optional, without telling the caller
 * which it was. The coroutines use the client's resolver and network manager after they resume, so
 * the client must outlive a running fetch.
 */
#include "app/network/link_preview_client.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QHostInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace kiveta::net {

namespace {

using namespace Qt::StringLiterals;

// Other 3xx codes, such as 304, name no new place to fetch from and are not followed.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool inSubnet(const QHostAddress &address, const char *subnet)
{
    return address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)));
}

// The request goes to `address`, the one that was checked; the URL's own name stays in the Host
// header and is the name the TLS certificate is verified against (and sent as SNI).
QNetworkRequest previewRequest(const QUrl &url, const QHostAddress &address)
{
    QUrl pinned = url;
    pinned.setHost(address.toString());
    QNetworkRequest request(pinned);
    // A URL that already holds an address needs no override: the Host header and the certificate
    // check then use that address by default.
    if (QHostAddress(url.host()).isNull()) {
        const QString name = url.host(QUrl::FullyEncoded);
        QByteArray host = name.toLatin1();
        // A port written in the URL belongs in the Host header; port() is -1 when there is none.
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", host);
        request.setPeerVerifyName(name);
    }
    // HTTP/2 would name the address, not the host, in its :authority pseudo-header.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A connection verified for one name is not reused for another name on the same address.
    request.setRawHeader("Connection", "close");
    // Hands a redirect back to fetchLimited, which checks its target before anything connects
    // there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(LinkPreviewClient::kTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                      "Chrome/120.0 Safari/537.36");
    request.setRawHeader("Accept",
                         "text/html,application/xhtml+xml,application/xml;q=0.9,image/*;q=0.8,*/*;q=0.5");
    request.setRawHeader("Accept-Language", "ru-RU,ru;q=0.9,en-US;q=0.6,en;q=0.4");
    return request;
}

QCoro::Task<QList<QHostAddress>> resolveWithSystem(QString host)
{
    // The name is captured by copy, since the blocking lookup runs on a pool thread.
    auto lookup = [host] { return QHostInfo::fromName(host); };
    QFuture<QHostInfo> future = QtConcurrent::run(lookup);
    const QHostInfo info = co_await future;
    if (info.error() != QHostInfo::NoError)
        co_return QList<QHostAddress>();
    co_return info.addresses();
}

} // namespace

LinkPreviewClient::LinkPreviewClient(Hosts hosts, Resolver resolver)
    : m_hosts(hosts)
    , m_resolver(std::move(resolver))
{}

LinkPreviewClient::Resolver LinkPreviewClient::systemResolver()
{
    return resolveWithSystem;
}

// Tells whether an address lies outside the refused ranges. IPv4 and IPv6 have separate lists, and
// an address in neither family is refused.
bool LinkPreviewClient::isPublicAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        const QHostAddress plain(v4);
        static const char *const kRefused4[] = {
            "0.0.0.0/8",     "10.0.0.0/8",     "100.64.0.0/10", "127.0.0.0/8",
            "169.254.0.0/16", "172.16.0.0/12", "192.0.0.0/24",  "192.168.0.0/16",
            "198.18.0.0/15", "224.0.0.0/3"};
        for (const char *subnet : kRefused4) {
            if (inSubnet(plain, subnet))
                return false;
        }
        return true;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    // ::/127 covers just the unspecified address :: and loopback ::1. The last two ranges carry an
    // IPv4 address inside an IPv6 one, which the IPv4 list would not see.
    static const char *const kRefused6[] = {"::/127", "fc00::/7", "fe80::/10", "fec0::/10",
                                            "ff00::/8", "64:ff9b::/96", "2002::/16"};
    for (const char *subnet : kRefused6) {
        if (inSubnet(address, subnet))
            return false;
    }
    return true;
}

bool LinkPreviewClient::addressAllowed(const QHostAddress &address) const
{
    if (m_hosts == Hosts::allowLoopbackForTests && address.isLoopback())
        return true;
    return isPublicAddress(address);
}

QCoro::Task<std::optional<QHostAddress>> LinkPreviewClient::checkedAddress(QString host)
{
    // An address written in the URL is checked directly and takes no lookup.
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        if (!addressAllowed(literal))
            co_return std::nullopt;
        co_return literal;
    }
    const QList<QHostAddress> addresses = co_await m_resolver(host);
    if (addresses.isEmpty())
        co_return std::nullopt;
    // Every answer must pass: a name that also resolves inside the network is refused.
    for (const QHostAddress &address : addresses) {
        if (!addressAllowed(address))
            co_return std::nullopt;
    }
    co_return addresses.first();
}

// Takes the URL by value because it is replaced on each redirect and has to survive the
// suspensions.
QCoro::Task<std::optional<FetchedBody>> LinkPreviewClient::fetchLimited(QUrl url, qint64 cap)
{
    // The first request is hop 0, so five redirects allow six requests; a sixth redirect leaves
    // the loop with no result.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const QString scheme = url.scheme().toLower();
        if ((scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
            co_return std::nullopt;
        const std::optional<QHostAddress> address = co_await checkedAddress(url.host());
        if (!address)
            co_return std::nullopt;

        std::unique_ptr<QNetworkReply> reply(m_network.get(previewRequest(url, *address)));
        // A small read buffer keeps the network layer from reading far past the cap.
        reply->setReadBufferSize(kReadChunk);
        // Shared with the handler below, which collects data while this coroutine is suspended.
        auto body = std::make_shared<QByteArray>();
        auto capped = std::make_shared<bool>(false);
        QNetworkReply *raw = reply.get();
        QObject::connect(raw, &QIODevice::readyRead, raw, [raw, body, capped, cap] {
            if (*capped)
                return;
            body->append(raw->readAll());
            // The read that crosses the cap is kept whole, so the body may be somewhat longer than
            // `cap`; callers must not take it as an exact limit.
            if (body->size() >= cap) {
                *capped = true;
                raw->abort();
            }
        });
        // No limit on the wait itself: the transfer timeout set on the request ends a stalled
        // reply.
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));

        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (isRedirect(status) && raw->hasRawHeader("Location")) {
            // A relative Location is resolved against the current URL, which still has the host
            // name and not the pinned address, so the next hop looks up and checks the name again.
            url = url.resolved(QUrl::fromEncoded(raw->rawHeader("Location")));
            continue;
        }
        // Stopping at the cap aborts the reply, which reports an error although the body is
        // wanted.
        if (raw->error() != QNetworkReply::NoError && !*capped)
            co_return std::nullopt;
        // Status is 0 when no HTTP answer came. A 3xx that was not followed passes and its body is
        // returned.
        if (status < 200 || status >= 400)
            co_return std::nullopt;
        // Picks up bytes that were still buffered when the reply finished.
        if (!*capped)
            body->append(raw->readAll());
        // The URL here is the one of the last hop, with its name and not the address.
        FetchedBody result{*body, url, std::nullopt};
        if (const QByteArray type = raw->rawHeader("Content-Type").trimmed(); !type.isEmpty()) {
            // Repeated headers arrive joined by commas; a page naming two types is refused.
            if (type.contains(','))
                co_return std::nullopt;
            result.contentType = type;
        }
        co_return result;
    }
    co_return std::nullopt;
}

} // namespace kiveta::net

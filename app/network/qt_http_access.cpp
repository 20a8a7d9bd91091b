/*
 * Sends HTTP requests through one QNetworkAccessManager and wraps each QNetworkReply in a Reply.
 * send() turns the fields of the Request into attributes and picks the manager call; the wrapper
 * then passes Qt's signals to whatever handlers its holder sets afterwards. The handlers live in
 * shared state, so a running handler keeps them alive even when it destroys the wrapper. The
 * QNetworkReply is held through a QPointer because the manager may delete it first; from then on
 * the accessors give empty values, and the failure reads as cancelled unless a redirect had been
 * refused.
 */
#include "app/network/qt_http_access.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace kiveta::net {

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QStringLiteral("https") ? 443 : 80) ==
               b.port(b.scheme() == QStringLiteral("https") ? 443 : 80);
}

// Folds Qt's error codes into the few kinds callers tell apart. HTTP error answers such as 404
// have Qt codes of their own, which land in the default as Failure::other; the status still tells
// them apart.
Failure failureOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError: return Failure::none;
    case QNetworkReply::TimeoutError: return Failure::timeout;
    case QNetworkReply::OperationCanceledError: return Failure::cancelled;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        return Failure::connection;
    default: return Failure::other;
    }
}

// Callbacks of one exchange, shared between the wrapper and its signal connections. An unset
// callback is empty and its signal is dropped, not queued.
struct Handlers
{
    std::function<void()> metaData;
    std::function<void()> readyRead;
    std::function<void(qint64)> uploadProgress;
    std::function<void(qint64)> downloadProgress;
    std::function<void()> finished;
    // Told once: a reply deleted after it finished must not resume its awaiter again.
    bool finishedTold = false;

    void tellFinished()
    {
        // With no handler set the flag stays false, so a handler added after `finished` can still
        // be told when the reply is destroyed.
        if (finishedTold || !finished)
            return;
        finishedTold = true;
        finished();
    }
};

// Each signal runs its handler from a copy of the handlers' owner, so a handler may end the
// reply it was called for.
class QtReply final : public Reply
{
public:
    // Connects the signals before the caller has set a handler; the lambdas look the handler up at
    // the moment a signal arrives. They hold the shared pointers and not `this`, and m_receiver as
    // context ends the connections with the wrapper.
    QtReply(QNetworkReply *reply, Redirects redirects, QUrl origin)
        : m_reply(reply)
    {
        const auto handlers = m_handlers;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_receiver, [handlers] {
            if (const auto run = handlers; run->metaData)
                run->metaData();
        });
        QObject::connect(reply, &QIODevice::readyRead, &m_receiver, [handlers] {
            if (const auto run = handlers; run->readyRead)
                run->readyRead();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_receiver,
                         [handlers](qint64 sent, qint64) {
                             if (const auto run = handlers; run->uploadProgress)
                                 run->uploadProgress(sent);
                         });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_receiver,
                         [handlers](qint64 received, qint64) {
                             if (const auto run = handlers; run->downloadProgress)
                                 run->downloadProgress(received);
                         });
        QObject::connect(reply, &QNetworkReply::finished, &m_receiver, [handlers] {
            const auto run = handlers;
            run->tellFinished();
        });
        // Its manager deletes a reply still running when the access goes first: the exchange
        // then ends as cancelled instead of leaving its awaiter waiting.
        QObject::connect(reply, &QObject::destroyed, &m_receiver, [handlers] {
            const auto run = handlers;
            run->tellFinished();
        });
        // Under UserVerifiedRedirectPolicy Qt waits at a redirect until redirectAllowed is
        // emitted. Every hop is compared with the URL first requested, not with the hop before it.
        // The flag is set before abort(), because abort() makes the reply emit `finished` and the
        // handler may ask for the failure at once.
        if (redirects == Redirects::sameOrigin) {
            const auto refused = m_refusedRedirect;
            QObject::connect(reply, &QNetworkReply::redirected, &m_receiver,
                             [reply, origin, refused](const QUrl &target) {
                                 if (sameOrigin(origin, target)) {
                                     emit reply->redirectAllowed();
                                 } else {
                                     *refused = true;
                                     reply->abort();
                                 }
                             });
        }
    }

    ~QtReply() override
    {
        if (!m_reply)
            return;
        // Disconnecting comes first: abort() emits `finished`, which would otherwise call the
        // handler of a wrapper being destroyed. The deletion is deferred since this may run inside
        // one of the reply's own signals.
        QObject::disconnect(m_reply, nullptr, &m_receiver, nullptr);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }

    void onMetaData(std::function<void()> handler) override { m_handlers->metaData = std::move(handler); }
    void onReadyRead(std::function<void()> handler) override { m_handlers->readyRead = std::move(handler); }
    void onUploadProgress(std::function<void(qint64)> handler) override
    {
        m_handlers->uploadProgress = std::move(handler);
    }
    void onDownloadProgress(std::function<void(qint64)> handler) override
    {
        m_handlers->downloadProgress = std::move(handler);
    }
    void onFinished(std::function<void()> handler) override { m_handlers->finished = std::move(handler); }

    // A reply already deleted by its manager counts as finished, so a caller that checks before
    // waiting does not wait for a signal that cannot come.
    bool isFinished() const override { return !m_reply || m_reply->isFinished(); }
    int status() const override
    {
        if (!m_reply)
            return 0;
        // The attribute is invalid until an HTTP status line has arrived, and stays so when the
        // connection fails; both read as 0.
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() ? status.toInt() : 0;
    }
    Headers headers() const override { return m_reply ? m_reply->rawHeaderPairs() : Headers(); }
    QByteArray header(const QByteArray &name) const override
    {
        return m_reply ? m_reply->rawHeader(name) : QByteArray();
    }
    QByteArray read(qint64 maxBytes) override
    {
        // abort() closes the reply, so reading afterwards gives an empty array here instead of a
        // read on a closed device.
        return m_reply && m_reply->isOpen() ? m_reply->read(maxBytes) : QByteArray();
    }
    QByteArray readAll() override
    {
        return m_reply && m_reply->isOpen() ? m_reply->readAll() : QByteArray();
    }
    Failure failure() const override
    {
        // Asked first, since the refusal aborts the reply and Qt's own error would then read as
        // cancelled.
        if (*m_refusedRedirect)
            return Failure::refusedRedirect;
        return m_reply ? failureOf(m_reply->error()) : Failure::cancelled;
    }
    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    QPointer<QNetworkReply> m_reply;
    QObject m_receiver;
    std::shared_ptr<Handlers> m_handlers = std::make_shared<Handlers>();
    std::shared_ptr<bool> m_refusedRedirect = std::make_shared<bool>(false);
};

} // namespace

QtHttpAccess::QtHttpAccess()
{
    // Hosts that have announced strict transport security to this manager get later http URLs
    // rewritten to https.
    m_network.setStrictTransportSecurityEnabled(true);
    m_network.setCookieJar(nullptr);
}

std::unique_ptr<Reply> QtHttpAccess::send(const Request &request)
{
    QNetworkRequest network(request.url);
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    // Manual keeps the manager from adding stored cookies to the request and from saving those of
    // the answer; a Cookie header set by the caller still goes out.
    network.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // With ManualRedirectPolicy a 302 is delivered as the answer itself; with the other policy
    // QtReply decides on each target.
    network.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         request.redirects == Redirects::sameOrigin
                             ? QNetworkRequest::UserVerifiedRedirectPolicy
                             : QNetworkRequest::ManualRedirectPolicy);
    if (request.transferTimeoutMs > 0)
        network.setTransferTimeout(request.transferTimeoutMs);

    QNetworkReply *reply = nullptr;
    // A device takes precedence over a byte-array body, and GET goes through get() when it has
    // neither. The device is streamed without buffering, so its length must be given beforehand,
    // and it must stay open and valid until the reply has finished.
    if (request.bodyDevice) {
        network.setHeader(QNetworkRequest::ContentLengthHeader, request.bodySize);
        network.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = request.method == "PUT"    ? m_network.put(network, request.bodyDevice)
                : request.method == "POST" ? m_network.post(network, request.bodyDevice)
                                           : m_network.sendCustomRequest(network, request.method,
                                                                         request.bodyDevice);
    } else if (request.body) {
        reply = m_network.sendCustomRequest(network, request.method, *request.body);
    } else if (request.method == "GET") {
        reply = m_network.get(network);
    } else {
        reply = m_network.sendCustomRequest(network, request.method);
    }
    // A limited buffer holds the download back until the caller reads. At 0 the limit is not set
    // and Qt buffers without bound.
    if (request.readBufferBytes > 0)
        reply->setReadBufferSize(request.readBufferBytes);
    return std::make_unique<QtReply>(reply, request.redirects, request.url);
}

} // namespace kiveta::net

#pragma once
// The application's way to the network. QtNetwork and what it pulls in (WebSockets, Kerberos,
// the proxy resolver) take milliseconds to load that the first screen has no use for, so they
// live in a module of their own (app/network/), loaded the first time a client asks for it.
// This header is all the application sees of the module: Qt Core types and abstract classes
// with nothing defined out of line, so the module depends on nothing of the application.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace kiveta::net {

using Headers = QList<QPair<QByteArray, QByteArray>>;

enum class Redirects {
    // A redirect reply is handed back as it is.
    none,
    // Followed within the request's own origin; a redirect elsewhere fails the request.
    sameOrigin,
};

// Why a reply ended without finishing its exchange.
enum class Failure { none, timeout, cancelled, connection, refusedRedirect, other };

struct Request
{
    QByteArray method = "GET";
    QUrl url;
    // Sent in this order; a later header of the same name replaces an earlier one.
    Headers headers;
    std::optional<QByteArray> body;
    // A body read as it becomes available (a sequential device that may still be filling up),
    // never gathered in memory first; it must outlive the reply. Needs `bodySize`.
    QIODevice *bodyDevice = nullptr;
    qint64 bodySize = -1;
    Redirects redirects = Redirects::none;
    // No progress within this many milliseconds cancels the request; 0 for no limit.
    int transferTimeoutMs = 0;
    // What the reply keeps in memory before the socket waits for the reader; 0 for no limit.
    qint64 readBufferBytes = 0;
};

// One exchange. Its handlers run on the thread that sent it, never after the reply is gone; a
// handler set again replaces the previous one.
class Reply
{
public:
    virtual ~Reply() = default;

    virtual void onMetaData(std::function<void()> handler) = 0;
    virtual void onReadyRead(std::function<void()> handler) = 0;
    virtual void onUploadProgress(std::function<void(qint64 sent)> handler) = 0;
    virtual void onDownloadProgress(std::function<void(qint64 received)> handler) = 0;
    virtual void onFinished(std::function<void()> handler) = 0;

    virtual bool isFinished() const = 0;
    // The status of the reply's status line; 0 while there is none.
    virtual int status() const = 0;
    virtual Headers headers() const = 0;
    // Case-insensitive; empty when absent.
    virtual QByteArray header(const QByteArray &name) const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual QByteArray readAll() = 0;
    // What ended the exchange early; none while it runs and after a whole exchange.
    virtual Failure failure() const = 0;
    virtual void abort() = 0;
};

// Resumes the awaiting coroutine once the reply has finished.
class ReplyFinished
{
public:
    explicit ReplyFinished(Reply &reply)
        : m_reply(reply)
    {}
    bool await_ready() const { return m_reply.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_reply.onFinished([waiting] { waiting.resume(); });
    }
    void await_resume() const {}

private:
    Reply &m_reply;
};

// Its own connections, no cookies, strict transport security.
class HttpAccess
{
public:
    virtual ~HttpAccess() = default;
    virtual std::unique_ptr<Reply> send(const Request &request) = 0;
};

struct WebSocketEvents
{
    std::function<void(const QString &text)> text;
    // The connection failed or closed; `reason` says how. Runs once.
    std::function<void(const QString &reason)> ended;
};

// A WebSocket connection; gone, it closes without running any handler.
class WebSocketLink
{
public:
    virtual ~WebSocketLink() = default;
    virtual void open(const QUrl &url) = 0;
    virtual void sendText(const QString &text) = 0;
};

struct FetchedBody
{
    QByteArray bytes;
    QUrl finalUrl;
    std::optional<QByteArray> contentType;
};

// Fetches the pages of links a user typed: no session, every hop's address checked and pinned.
class PreviewFetcher
{
public:
    virtual ~PreviewFetcher() = default;
    // A GET whose body is read until it reaches `cap` (the last chunk stays whole); nothing on
    // any failure, a status of 400 or above, or a refused hop.
    virtual QCoro::Task<std::optional<FetchedBody>> fetchLimited(QUrl url, qint64 cap) = 0;
};

class NetworkModule
{
public:
    enum class PreviewHosts {
        publicOnly,
        // Tests serve their pages on loopback; nothing else may pass that the public rule refuses.
        allowLoopbackForTests,
    };

    virtual ~NetworkModule() = default;
    virtual std::unique_ptr<HttpAccess> newHttpAccess() = 0;
    virtual std::unique_ptr<WebSocketLink> newWebSocket(WebSocketEvents events) = 0;
    virtual std::unique_ptr<PreviewFetcher> newPreviewFetcher(PreviewHosts hosts) = 0;
};

// The module, loaded on the first call. Call it on the UI thread.
NetworkModule &networkModule();

} // namespace kiveta::net

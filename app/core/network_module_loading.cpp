/*
 * Opens the module's shared library and asks its entry point for the module object; if either step
 * fails, it logs the reason and returns a fallback module built from the classes below. The
 * fallback keeps the module's interfaces but carries out no exchange: replies are already
 * finished, fetches give nothing and sockets report their end. Callers thus need no separate path
 * for an absent module.
 */
#include "app/core/network_module_loading.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include <dlfcn.h>

namespace kiveta::net {

namespace {

class FailedReply final : public Reply
{
public:
    void onMetaData(std::function<void()>) override {}
    void onReadyRead(std::function<void()>) override {}
    void onUploadProgress(std::function<void(qint64)>) override {}
    void onDownloadProgress(std::function<void(qint64)>) override {}
    // The handler can be dropped because ReplyFinished sees isFinished() true and never suspends a
    // coroutine on this reply.
    void onFinished(std::function<void()>) override {}
    bool isFinished() const override { return true; }
    int status() const override { return 0; }
    Headers headers() const override { return {}; }
    QByteArray header(const QByteArray &) const override { return {}; }
    QByteArray read(qint64) override { return {}; }
    QByteArray readAll() override { return {}; }
    Failure failure() const override { return Failure::connection; }
    void abort() override {}
};

class FailedAccess final : public HttpAccess
{
public:
    std::unique_ptr<Reply> send(const Request &) override { return std::make_unique<FailedReply>(); }
};

class FailedWebSocket final : public WebSocketLink
{
public:
    explicit FailedWebSocket(WebSocketEvents events)
        : m_events(std::move(events))
    {}
    void open(const QUrl &) override
    {
        // Told from the event loop, as a real connection's failure would be.
        QTimer::singleShot(0, &m_receiver, [this] {
            if (m_events.ended)
                m_events.ended(QStringLiteral("network module missing"));
        });
    }
    void sendText(const QString &) override {}

private:
    WebSocketEvents m_events;
    // Context of the timer in open(): destroyed with the socket, it cancels a pending call, so the
    // lambda never runs on a dead `this`.
    QObject m_receiver;
};

class FailedFetcher final : public PreviewFetcher
{
public:
    QCoro::Task<std::optional<FetchedBody>> fetchLimited(QUrl, qint64) override
    {
        co_return std::nullopt;
    }
};

class MissingModule final : public NetworkModule
{
public:
    std::unique_ptr<HttpAccess> newHttpAccess() override { return std::make_unique<FailedAccess>(); }
    std::unique_ptr<WebSocketLink> newWebSocket(WebSocketEvents events) override
    {
        return std::make_unique<FailedWebSocket>(std::move(events));
    }
    std::unique_ptr<PreviewFetcher> newPreviewFetcher(PreviewHosts) override
    {
        return std::make_unique<FailedFetcher>();
    }
};

} // namespace

NetworkModule &loadNetworkModule(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kNetworkModuleFile);
    // The handle is never closed, since the returned module's code lives in the library.
    if (void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL)) {
        using Entry = NetworkModule *(*)();
        // A library without this symbol falls through to the same fallback as a missing file.
        if (const auto entry = reinterpret_cast<Entry>(dlsym(handle, "kiveta_network_module")))
            return *entry();
    }
    const char *error = dlerror();
    qCritical("network module: %s", error ? error : "no entry point");
    static MissingModule missing;
    return missing;
}

} // namespace kiveta::net

#pragma once
// HTTP on the backend's base URL: requests with JSON bodies, replies with their status, and the
// failures the REST wrappers turn into ApiException. Redirects are followed only within the
// backend's own origin, so a bearer token can never travel to another host.

#include "app/core/network_module.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kiveta {

struct HttpRequest
{
    QByteArray method = "GET";
    // Relative to the base URL ("/groups"), query included.
    QString path;
    std::optional<nlohmann::ordered_json> body;
    // Sent as they are instead of a JSON body, with the content type of `headers`.
    std::optional<QByteArray> bytes;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Per-request extras, never sent.
    std::optional<qint64> authGeneration;
    bool authRetried = false;

    QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
};

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const;
    // The body as JSON, or none when it is empty or not JSON.
    std::optional<nlohmann::json> json() const;
};

// A request that got no usable reply: no reply at all (kind), or a reply outside the success
// range (reply present).
class HttpFailure : public std::exception
{
public:
    enum class Kind { timeout, connection, cancelled, other, status };
    HttpFailure(Kind kind, HttpRequest request, std::optional<HttpReply> reply = std::nullopt);
    const char *what() const noexcept override { return "HTTP failure"; }

    Kind kind;
    HttpRequest request;
    std::optional<HttpReply> reply;
};

// One transport for both clients: timeouts, the success rule (a status below 400), the reply
// size cap and the same-origin redirect rule.
class HttpTransport
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{20'000};
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

    explicit HttpTransport(QUrl baseUrl);
    QUrl baseUrl() const { return m_baseUrl; }
    QUrl urlFor(const QString &path) const;
    QCoro::Task<HttpReply> send(HttpRequest request);

private:
    QUrl m_baseUrl;
    // Made by the first request, so that no client loads the network module before it sends.
    std::unique_ptr<net::HttpAccess> m_network;
};

} // namespace kiveta

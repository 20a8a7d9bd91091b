#pragma once
// The HTTP client used only for link previews. Pages are fetched from whatever a user typed, so
// it carries no session: its own network manager, no cookies, no bearer token. It speaks only
// http and https, follows at most five redirects and checks every hop's address, refusing
// loopback, private and link-local hosts so a link cannot reach into the user's network. Each
// hop's name is resolved once and the connection goes to the address that passed the check, so
// a name that answers differently on a second lookup cannot steer the request elsewhere.

#include "app/core/network_module.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <optional>

namespace kiveta::net {

class LinkPreviewClient final : public PreviewFetcher
{
public:
    using Hosts = NetworkModule::PreviewHosts;

    // Answers a host name's addresses; an empty list when the name does not resolve.
    using Resolver = std::function<QCoro::Task<QList<QHostAddress>>(QString host)>;

    static constexpr int kMaxRedirects = 5;
    static constexpr int kTimeoutMs = 5000;
    static constexpr qint64 kReadChunk = 64 * 1024;

    explicit LinkPreviewClient(Hosts hosts = Hosts::publicOnly,
                               Resolver resolver = systemResolver());

    // The operating system's resolver, asked off the UI thread.
    static Resolver systemResolver();

    QCoro::Task<std::optional<FetchedBody>> fetchLimited(QUrl url, qint64 cap) override;

    static bool isPublicAddress(const QHostAddress &address);

private:
    // The address to connect to for `host`, or nothing when any of its addresses is refused.
    QCoro::Task<std::optional<QHostAddress>> checkedAddress(QString host);
    bool addressAllowed(const QHostAddress &address) const;

    Hosts m_hosts;
    Resolver m_resolver;
    QNetworkAccessManager m_network;
};

} // namespace kiveta::net

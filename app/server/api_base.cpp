/*
 * Picks the backend's base URL, taking an override only if it is https, or http to a loopback
 * host, and using the built-in URL otherwise. isLoopbackHost judges the text alone and resolves no
 * names.
 */
#include "app/server/api_base.h"

#include <arpa/inet.h>

namespace kiveta {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // The C library's parser, not QtNetwork's: this runs at start-up, before the network module.
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

QUrl apiBaseUrlFrom(const QString &override)
{
    const QUrl fallback(QString::fromLatin1(kDefaultApiBase));
    if (override.isEmpty())
        return fallback;
    const QUrl url(override, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fallback;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return url;
    if (scheme == QStringLiteral("http") && isLoopbackHost(url.host()))
        return url;
    return fallback;
}

QUrl apiBaseUrl()
{
    return apiBaseUrlFrom(qEnvironmentVariable("KIVETA_API_BASE"));
}

} // namespace kiveta

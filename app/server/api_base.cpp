#include "app/server/api_base.h"

#include <QHostAddress>

namespace kiveta {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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

/*
 * Derives the Socket.IO WebSocket address from the REST base, or gives none without a host or an
 * http(s) scheme.
 */
#include "app/server/realtime/realtime_url.h"

#include "app/server/api_base.h"

#include <QUrlQuery>

namespace kiveta {

std::optional<QUrl> realtimeUrl(const QUrl &apiBase)
{
    if (!apiBase.isValid() || apiBase.host().isEmpty())
        return std::nullopt;
    const QString scheme = apiBase.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        return std::nullopt;
    // Plain ws is kept for loopback hosts; http to another host still becomes wss.
    const bool clearText = scheme == QStringLiteral("http") && isLoopbackHost(apiBase.host());
    QUrl url;
    url.setScheme(clearText ? QStringLiteral("ws") : QStringLiteral("wss"));
    url.setHost(apiBase.host());
    // Without an explicit port this passes -1 on, which leaves it unset.
    url.setPort(apiBase.port());
    url.setPath(QStringLiteral("/socket.io/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query);
    return url;
}

} // namespace kiveta

#include "app/platform/user_link.h"

#include <QRegularExpression>
#include <QUrl>

namespace kiveta {

std::optional<QString> parseUserLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("kiveta") ||
        url.host() != QStringLiteral("user"))
        return std::nullopt;
    // Nothing beyond the scheme, the host and the one segment: a link that carries more is not
    // one this program hands out.
    if (!url.userInfo().isEmpty() || url.port() != -1 || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    static const QRegularExpression kUserId(
        QStringLiteral("^/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kUserId.match(url.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace kiveta

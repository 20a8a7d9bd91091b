/*
 * Turns an id into one percent-encoded path segment: "a/b" becomes "a%2Fb".
 */
#include "app/server/path_segment.h"

#include "app/core/app_exceptions.h"

#include <QUrl>

namespace kiveta {

QString pathSegment(const QString &id)
{
    // Percent-encoding leaves dots unchanged, hence this check.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw FormatException(QStringLiteral("unusable id in a path"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace kiveta

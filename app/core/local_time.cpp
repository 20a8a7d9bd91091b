/*
 * Formats and parses local date-times through QDateTime, which resolves only milliseconds, so the
 * finer digits are split off and added back by hand.
 */
#include "app/core/local_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace kiveta {

using namespace std::chrono;

Micros nowMicros()
{
    return time_point_cast<microseconds>(system_clock::now());
}

Micros fromMillis(qint64 millisSinceEpoch)
{
    return Micros(milliseconds(millisSinceEpoch));
}

qint64 toMillis(Micros at)
{
    return floor<milliseconds>(at).time_since_epoch().count();
}

namespace {
QString formatLocal(Micros at, QChar separator)
{
    const qint64 ms = toMillis(at);
    // Flooring keeps the rest within 0 to 999 even before 1970: -1 µs splits into -1 ms and 999
    // µs.
    const qint64 extraMicros = (at - time_point_cast<microseconds>(floor<milliseconds>(at))).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-dd")) + separator +
                   local.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}
} // namespace

QString isoLocal(Micros at)
{
    return formatLocal(at, QLatin1Char('T'));
}

QString displayLocal(Micros at)
{
    return formatLocal(at, QLatin1Char(' '));
}

std::optional<Micros> parseIso(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString base = match.captured(1);
    // The date fills exactly ten characters, so index 10 is the separator, blank or T.
    base.replace(10, 1, QLatin1Char('T'));
    const QString zone = match.captured(3);
    const QDateTime whole = QDateTime::fromString(base + zone, Qt::ISODate);
    // The pattern checks only digit counts; a month 13 is caught here.
    if (!whole.isValid())
        return std::nullopt;
    // Padded, then cut to six digits: .5 gives 500000 µs, .1234567 gives 123456, and no fraction
    // gives 0.
    const QString fraction = (match.captured(2) + QStringLiteral("000000")).left(6);
    const qint64 micros = fraction.toLongLong();
    return fromMillis(whole.toMSecsSinceEpoch()) + microseconds(micros);
}

} // namespace kiveta

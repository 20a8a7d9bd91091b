/*
 * Turns durations, distances, dates and coordinates into Russian interface text and folds text for
 * comparison. The functions keep no state beyond a constant table of month names. Numbers are
 * formatted with QString::number, which ignores the system locale, so the decimal comma of
 * distances is put in by hand.
 */
#include "app/ui/widgets/formatters.h"

#include <array>
#include <cmath>

namespace kiveta {

namespace {
QString twoDigits(qint64 value)
{
    // Two is a minimum width: 7 becomes "07", and longer numbers are not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The month must be from 1 to 12, because it is used as an index unchecked; a valid QDate
// guarantees that.
const QString &monthGenitive(int month)
{
    static const std::array<QString, 12> months = {
        QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
        QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
        QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
        QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
    return months[std::size_t(month - 1)];
}
} // namespace

QString formatDuration(std::chrono::milliseconds duration)
{
    const qint64 hours = std::chrono::duration_cast<std::chrono::hours>(duration).count();
    // The casts cut off fractions. For 3723 s this gives 1 hour, 62 minutes in total and so 2 left
    // over, and 3723 - 60 * 62 = 3 seconds: "1:02:03".
    const qint64 totalMinutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    const qint64 minutes = totalMinutes - 60 * hours;
    const qint64 seconds =
        std::chrono::duration_cast<std::chrono::seconds>(duration).count() - 60 * totalMinutes;
    if (hours < 1)
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(seconds);
}

QString formatDistance(double metres)
{
    // Tested first, because comparisons with NaN are false and it would otherwise reach the cast
    // to an integer, which is undefined for NaN.
    if (std::isnan(metres))
        return QStringLiteral("— км");
    // From 995 on, rounding to tens would give "1000 м", so kilometres take over exactly there.
    if (metres >= 995)
        return QString::number(metres / 1000, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
               QStringLiteral(" км");
    // std::round takes halves away from zero.
    const auto tens = static_cast<qint64>(std::round(metres / 10));
    // 994 gives 99.4, then 99 and "990 м"; 15 gives 1.5, then 2 and "20 м".
    return QString::number(tens * 10) + QStringLiteral(" м");
}

QString formatDayTime(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::number(date.day()) + QLatin1Char(' ') + monthGenitive(date.month()) +
           QStringLiteral(", ") + QString::number(clock.hour()) + QLatin1Char(':') +
           twoDigits(clock.minute());
}

QString dayLabel(const QDateTime &time, const QDateTime &now)
{
    // Both times are brought into the local zone before their dates are taken, so the day changes
    // at the reader's midnight.
    return dayLabel(time.toLocalTime().date(), now.toLocalTime().date());
}

QString dayLabel(QDate day, QDate today)
{
    if (day == today)
        return QStringLiteral("Сегодня");
    // daysTo is positive for past days. Tomorrow gives -1 and is written as a date.
    if (day.daysTo(today) == 1)
        return QStringLiteral("Вчера");
    QString label = QString::number(day.day()) + QLatin1Char(' ') + monthGenitive(day.month());
    if (day.year() != today.year())
        label += QLatin1Char(' ') + QString::number(day.year());
    return label;
}

QString formatCoordinates(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 6) + QStringLiteral(", ") +
           QString::number(longitude, 'f', 6);
}

QString foldForSearch(const QString &text)
{
    // Lowering the case first turns "Ё" into "ё", so one replacement covers both.
    return text.toLower().replace(QChar(0x0451), QChar(0x0435));
}

} // namespace kiveta

#pragma once
// Text forms shared by the screens: durations, distances, day and time, coordinates, and the
// folding that search compares texts in.

#include <QDateTime>
#include <QString>

#include <chrono>

namespace kiveta {

// "07:05" under an hour, "1:02:03" from an hour on.
QString formatDuration(std::chrono::milliseconds duration);
// "990 м" below 995 m (rounded to tens), "1,0 км" from there.
QString formatDistance(double metres);
// "5 марта, 9:07" from the calendar fields as given (callers pass local times).
QString formatDayTime(const QDateTime &time);
// The day of time as the day headers of a chat say it against now (both local): "Сегодня",
// "Вчера", "5 марта", or "5 марта 2025" when the year is not now's.
QString dayLabel(const QDateTime &time, const QDateTime &now);
// The same for calendar days already taken in the zone the reader is in.
QString dayLabel(QDate day, QDate today);
// "55.751244, 37.618423".
QString formatCoordinates(double latitude, double longitude);
// Lower case with "ё" as "е".
QString foldForSearch(const QString &text);

} // namespace kiveta

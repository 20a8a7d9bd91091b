#pragma once
// Local date-times with microsecond resolution, as the diagnostics files keep them.

#include <QString>

#include <chrono>
#include <optional>

namespace kiveta {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;

Micros nowMicros();
Micros fromMillis(qint64 millisSinceEpoch);
// Milliseconds since 1970, floored (-1 µs is -1 ms).
qint64 toMillis(Micros at);

// "2026-12-31T09:15:02.123" with three more digits when the microseconds are not zero.
QString isoLocal(Micros at);
// The same with a blank between date and time.
QString displayLocal(Micros at);
// Parses an ISO 8601 date-time; without a zone it is local time.
std::optional<Micros> parseIso(const QString &text);

} // namespace kiveta

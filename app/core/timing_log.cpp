/*
 * Keeps timings in a ring of JSON lines and turns them into text for a diagnostics report. A
 * record goes from TimingLog::record through the ring to the file, with toJson and fromJson as its
 * two forms. TimingLog itself has no state: its objects all reach one static ring. Reading is
 * lenient about missing numbers and unknown places, but refuses fields of the wrong type by
 * throwing.
 */
#include "app/core/timing_log.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_folders.h"
#include "app/core/build_info.h"
#include "app/core/json_lines_ring.h"

#include <QDir>
#include <cmath>

namespace kiveta {

namespace {

// The path is handed over as a function, not as a text fixed when the ring is built.
JsonLinesRing<TimingRecord> &ring()
{
    static JsonLinesRing<TimingRecord> instance(&TimingLog::filePath, TimingLog::kCapacity);
    return instance;
}

// Being noreturn lets optionalInteger end in a call to it without returning a value.
[[noreturn]] void refuse()
{
    throw FormatException(QStringLiteral("unexpected timing record"));
}

// A missing key gives 0 and a fraction is cut toward zero, so 31.9 becomes 31. Text, null and
// booleans are refused, even "31" in quotes.
qint64 optionalInteger(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // Converting an infinity or NaN to an integer is undefined, so it is refused before the
        // cast.
        if (!std::isfinite(value))
            refuse();
        return qint64(std::trunc(value));
    }
    refuse();
}

} // namespace

nlohmann::ordered_json TimingRecord::toJson() const
{
    nlohmann::ordered_json json = {{"at", isoLocal(at).toStdString()},
                                   {"what", memberName(what).toStdString()},
                                   {"ms", ms},
                                   {"size", size},
                                   {"build", build.toStdString()}};
    // Left out when empty; fromJson reads a missing step as empty, so the record comes back equal
    // in this field.
    if (!step.isEmpty())
        json["step"] = step.toStdString();
    return json;
}

TimingRecord TimingRecord::fromJson(const nlohmann::ordered_json &json)
{
    const auto at = json.find("at");
    if (at == json.end() || !at->is_string())
        refuse();
    const auto when = parseIso(QString::fromStdString(at->get<std::string>()));
    if (!when)
        refuse();
    TimingRecord record;
    record.at = *when;
    const auto what = json.find("what");
    // A missing or non-text value is turned into a name as well, so it takes the same path as an
    // unknown name and falls back to start instead of being refused.
    const QString name = what == json.end() ? QStringLiteral("null")
                         : what->is_string() ? QString::fromStdString(what->get<std::string>())
                                             : QString::fromStdString(what->dump());
    record.what = enumFromName<RunPlace>(name).value_or(RunPlace::start);
    record.ms = optionalInteger(json, "ms");
    record.size = optionalInteger(json, "size");
    const auto build = json.find("build");
    if (build != json.end()) {
        if (!build->is_string())
            refuse();
        record.build = QString::fromStdString(build->get<std::string>());
    }
    const auto step = json.find("step");
    if (step != json.end()) {
        if (!step->is_string())
            refuse();
        record.step = QString::fromStdString(step->get<std::string>());
    }
    return record;
}

QCoro::Task<void> TimingLog::record(RunPlace what, std::chrono::microseconds duration,
                                    qint64 size, QString step) const
{
    // The units are converted for the comparison, so 19,999 µs is skipped and 20,000 µs is kept.
    // This function is not a coroutine itself, so the short case has to hand back a task that is
    // already complete.
    if (duration < kShortest)
        return []() -> QCoro::Task<void> { co_return; }();
    // Whole milliseconds, rounded down: 20,999 µs is stored as 20. The build is left empty in the
    // record, and the function that gives it is passed alongside.
    return ring().append({nowMicros(), what, duration.count() / 1000, size, {}, std::move(step)},
                         &buildText);
}

std::vector<TimingRecord> TimingLog::readAll() const
{
    return ring().readAll();
}

QString TimingLog::filePath()
{
    return QDir(supportFolder()).filePath(QStringLiteral("timings.log"));
}

QCoro::Task<void> TimingLog::drained()
{
    return ring().drained();
}

QString runPlaceLabel(RunPlace place)
{
    // Without a default branch, compilers that check enum switches can point out a place that has
    // no label yet. The return below covers any other value.
    switch (place) {
    case RunPlace::start: return QStringLiteral("запуск");
    case RunPlace::chats: return QStringLiteral("список чатов");
    case RunPlace::chat: return QStringLiteral("чат");
    case RunPlace::step: return QStringLiteral("шаг сеанса");
    }
    return memberName(place);
}

// Step, size and build appear only when present, in that order. A size of 0, as a failed action
// gets, leaves no trace in the line.
QString formatTimingLines(const std::vector<TimingRecord> &records)
{
    QStringList lines;
    for (const auto &record : records) {
        QString line = displayLocal(record.at) + QStringLiteral(" · ") + runPlaceLabel(record.what) +
                       QStringLiteral(" · ") + QString::number(record.ms) + QStringLiteral(" мс");
        if (!record.step.isEmpty())
            line += QStringLiteral(" · ") + record.step;
        if (record.size >= 1)
            line += QStringLiteral(" · ") + QString::number(record.size);
        if (!record.build.isEmpty())
            line += QStringLiteral(" · ") + record.build;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString formatDiagnosticsReport(const std::vector<CrashRecord> &crashes,
                                const std::vector<TimingRecord> &timings)
{
    // Joining the parts puts the blank line only between two of them, so a single part has none
    // after it and no records at all give an empty text.
    QStringList parts;
    if (!crashes.empty())
        parts << formatCrashJournal(crashes);
    if (!timings.empty())
        parts << QStringLiteral("Сколько занимало:\n") + formatTimingLines(timings);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace kiveta

#pragma once
// The timings ring: how long the start, the chat list and an opened chat took, the last 40 in
// "timings.log" beside the crash log, with a write chain of its own.

#include "app/core/app_enums.h"
#include "app/core/crash_log.h"
#include "app/core/local_time.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <vector>

namespace kiveta {

struct TimingRecord
{
    Micros at;
    RunPlace what = RunPlace::start;
    qint64 ms = 0;
    qint64 size = 0;
    QString build;
    // The named step of a session start; empty for the other places.
    QString step;

    nlohmann::ordered_json toJson() const;
    // Throws FormatException("unexpected timing record") for a record it cannot take.
    static TimingRecord fromJson(const nlohmann::ordered_json &json);
    bool operator==(const TimingRecord &) const = default;
};

class TimingLog
{
public:
    static constexpr int kCapacity = 40;
    static constexpr std::chrono::milliseconds kShortest{20};

    // Durations under 20 ms are not recorded. Never fails.
    QCoro::Task<void> record(RunPlace what, std::chrono::microseconds duration, qint64 size = 0,
                             QString step = {}) const;

    // Times an action under `chat`, sizing its result; a failure is timed with size 0 and passed on.
    template <typename T>
    QCoro::Task<T> timed(std::function<QCoro::Task<T>()> action,
                         std::function<qint64(const T &)> sizeOf) const
    {
        const auto started = std::chrono::steady_clock::now();
        std::exception_ptr failure;
        std::optional<T> result;
        try {
            result.emplace(co_await action());
        } catch (...) {
            failure = std::current_exception();
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        co_await record(RunPlace::chat, elapsed, failure ? 0 : sizeOf(*result));
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }

    std::vector<TimingRecord> readAll() const;
    static QString filePath();
    static QCoro::Task<void> drained();
};

QString runPlaceLabel(RunPlace place);
QString formatTimingLines(const std::vector<TimingRecord> &records);
QString formatDiagnosticsReport(const std::vector<CrashRecord> &crashes,
                                const std::vector<TimingRecord> &timings);

} // namespace kiveta

#pragma once
// The named steps of one session start as they run: each is timed (into the timings ring as
// well), marked done, failed or skipped, and may report its progress; the screens show the list.
// An optional step goes through runOptionalCall, so a server refusal is recorded under its name
// and the start goes on without its result.

#include "app/core/enum_names.h"
#include "app/core/timing_log.h"
#include "app/server/api_failure.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace kiveta {

KIVETA_ENUM(StepState, running, done, failed, skipped);

struct SessionStep
{
    QString name;
    StepState state = StepState::running;
    std::chrono::microseconds took{0};
    // Progress while it runs, the failure's text afterwards.
    QString detail;
    bool operator==(const SessionStep &) const = default;
};

class SessionSteps : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    const QList<SessionStep> &steps() const { return m_steps; }
    std::optional<SessionStep> step(const QString &name) const;
    // A new start begins with an empty list.
    void reset();
    void progress(const QString &name, QString detail);

    // A failure is recorded and passed on.
    template<typename T>
    QCoro::Task<T> run(QString name, std::function<QCoro::Task<T>()> body)
    {
        const StepToken token = begin(name);
        const auto started = Clock::now();
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result.emplace(co_await body());
        } catch (...) {
            failure = std::current_exception();
        }
        co_await finish(token, name, started, failure ? StepState::failed : StepState::done,
                        failure);
        if (failure)
            std::rethrow_exception(failure);
        T value = std::move(*result);
        co_return value;
    }

    // None when the server refused or did not answer (skipped); other failures pass on.
    template<typename T>
    QCoro::Task<std::optional<T>> runOptional(QString name, std::function<QCoro::Task<T>()> body)
    {
        const StepToken token = begin(name);
        const auto started = Clock::now();
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result = co_await runOptionalCall<T>(name, std::move(body));
        } catch (...) {
            failure = std::current_exception();
        }
        const StepState state = failure  ? StepState::failed
                                : result ? StepState::done
                                         : StepState::skipped;
        co_await finish(token, name, started, state, failure);
        if (failure)
            std::rethrow_exception(failure);
        co_return result;
    }

signals:
    void changed();

private:
    struct StepToken
    {
        int generation = 0;
        qsizetype index = 0;
    };
    StepToken begin(const QString &name);
    QCoro::Task<void> finish(StepToken token, QString name, Clock::time_point started,
                             StepState state, std::exception_ptr failure);

    QList<SessionStep> m_steps;
    // Raised by reset, so a step of an earlier start does not write into the new list.
    int m_generation = 0;
};

QString stepStateLabel(StepState state);

} // namespace kiveta

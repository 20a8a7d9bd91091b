/*
 * Keeps the list of steps that the screens follow. begin() appends an entry and gives a token of
 * generation and index, with which finish() closes that very entry, even when names repeat.
 * reset() raises the generation, so steps from before it cannot write into the new list.
 */
#include "app/session/session_steps.h"

#include "app/core/crash_log.h"

namespace kiveta {

std::optional<SessionStep> SessionSteps::step(const QString &name) const
{
    for (const SessionStep &step : m_steps)
        if (step.name == name)
            return step;
    return std::nullopt;
}

void SessionSteps::reset()
{
    ++m_generation;
    m_steps.clear();
    emit changed();
}

void SessionSteps::progress(const QString &name, QString detail)
{
    // Searched from the newest, so a repeated step gets the detail on its latest running entry;
    // with none running it is dropped.
    for (qsizetype i = m_steps.size() - 1; i >= 0; --i) {
        if (m_steps[i].name == name && m_steps[i].state == StepState::running) {
            m_steps[i].detail = std::move(detail);
            emit changed();
            return;
        }
    }
}

SessionSteps::StepToken SessionSteps::begin(const QString &name)
{
    m_steps.append({name, StepState::running, {}, {}});
    emit changed();
    return {m_generation, m_steps.size() - 1};
}

QCoro::Task<void> SessionSteps::finish(StepToken token, QString name, Clock::time_point started,
                                       StepState state, std::exception_ptr failure)
{
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    // A token of generation 0 and index 2 is ignored once reset() has made the generation 1; the
    // time is still logged below.
    if (token.generation == m_generation && token.index < m_steps.size()) {
        SessionStep &step = m_steps[token.index];
        step.state = state;
        step.took = took;
        step.detail = failure ? clipErrorText(failureText(failure)) : QString();
        emit changed();
    }
    co_await TimingLog().record(RunPlace::step, took, 0, name);
}

QString stepStateLabel(StepState state)
{
    switch (state) {
    case StepState::running:
        return QStringLiteral("идёт");
    case StepState::done:
        return QStringLiteral("готово");
    case StepState::failed:
        return QStringLiteral("не удалось");
    case StepState::skipped:
        return QStringLiteral("пропущено");
    }
    return memberName(state);
}

} // namespace kiveta

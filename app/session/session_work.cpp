/*
 * Runs a session's background jobs and lets one caller refuse new ones and wait for the rest. The
 * count, the stop flag and the idle link are shared with each running job.
 */
#include "app/session/session_work.h"

#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"

namespace kiveta {

SessionWork::SessionWork()
    : m_state(std::make_shared<State>())
{}

void SessionWork::spawn(Job job, CrashSource source) const
{
    if (m_state->stopped)
        return;
    // Set before track is called, because a job can finish without suspending and would then need
    // the link at once.
    if (m_state->running++ == 0)
        m_state->idle = std::make_shared<ChainLink>();
    spawnGuarded(track(m_state, std::move(job), source), source);
}

QCoro::Task<void> SessionWork::track(std::shared_ptr<State> state, Job job, CrashSource source)
{
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        // A handler cannot co_await, so the failure is kept and recorded below.
        failure = std::current_exception();
    }
    if (failure)
        co_await CrashLog().recordError(failure, source);
    // What the job holds goes before a waiting stop resumes.
    job = nullptr;
    if (--state->running == 0)
        state->idle->finish();
}

QCoro::Task<void> SessionWork::stop() const
{
    const std::shared_ptr<State> state = m_state;
    state->stopped = true;
    while (state->running > 0) {
        const std::shared_ptr<ChainLink> idle = state->idle;
        co_await idle->wait();
    }
}

} // namespace kiveta

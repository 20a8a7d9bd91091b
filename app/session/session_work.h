#pragma once
// The background work of one signed-in session: every task the session starts beside the screens
// (the post-start fetches, answers to realtime notices, the engines' follow-ups) runs through
// here, so that ending the session can refuse new work and wait for the work in flight before
// anything of the account is closed or deleted.

#include "app/core/app_enums.h"
#include "app/core/write_chain.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kiveta {

class SessionWork
{
public:
    using Job = std::function<QCoro::Task<void>()>;

    SessionWork();

    bool stopped() const { return m_state->stopped; }
    int running() const { return m_state->running; }
    // Starts the job unless the work is stopped; a failure that escapes it goes to the
    // diagnostics ring under `source`.
    void spawn(Job job, CrashSource source = CrashSource::session) const;
    // Refuses new jobs from now on and completes once the running ones have ended.
    QCoro::Task<void> stop() const;

private:
    struct State
    {
        bool stopped = false;
        int running = 0;
        std::shared_ptr<ChainLink> idle;
    };
    static QCoro::Task<void> track(std::shared_ptr<State> state, Job job, CrashSource source);

    std::shared_ptr<State> m_state;
};

} // namespace kiveta

/*
 * Runs one job at a time on a process-wide set of threads, with the caller working alongside them.
 * parallelFor either holds the job mutex and goes through Pool::run, or loops on its own thread.
 * Threads draw indexes from a shared atomic counter, so one slow item does not hold up a fixed
 * share of others. run waits for its helpers before it returns, because they use the caller's fn
 * through a pointer.
 */
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kiveta::mls {

namespace {

// Every item handed to this pool is a public-key operation (a hundred microseconds or more), so
// even two items are worth a second thread.
constexpr std::size_t kItemsPerThread = 1;

thread_local bool tInsideJob = false;

// Worker threads started once and kept; a job runs on them and on the calling thread.
class Pool
{
public:
    Pool()
    {
        // The caller is the missing thread: 8 cores give 7 workers. hardware_concurrency() may
        // return 0, which still gives one worker.
        const auto workers = std::max(2u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { serve(); });
    }
    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto &t : m_threads)
            t.join();
    }

    std::size_t workers() const { return m_threads.size(); }
    std::mutex &jobMutex() { return m_jobMutex; }

    void run(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)> &fn)
    {
        {
            std::lock_guard lock(m_mutex);
            m_fn = &fn;
            m_count = count;
            m_next = 0;
            m_failure = nullptr;
            // m_helpers counts the places still open in this job, m_busy the helpers that have not
            // finished. Both start at the same number.
            m_helpers = helpers;
            m_busy = helpers;
            ++m_generation;
        }
        m_wake.notify_all();
        work();
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_busy == 0; });
        m_fn = nullptr;
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    void work()
    {
        tInsideJob = true;
        for (std::size_t i = m_next++; i < m_count; i = m_next++) {
            try {
                (*m_fn)(i);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                // Stops further items from being handed out; calls already running finish
                // normally.
                m_next = m_count;
            }
        }
        tInsideJob = false;
    }

    void serve()
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                // The generation keeps a worker from joining the same job twice, and m_helpers
                // keeps surplus workers out: with 3 items and 7 workers, two join and five sleep
                // on.
                m_wake.wait(lock,
                            [&] { return m_stopping || (m_generation != seen && m_helpers > 0); });
                if (m_stopping)
                    return;
                seen = m_generation;
                --m_helpers;
            }
            work();
            std::lock_guard lock(m_mutex);
            if (--m_busy == 0)
                m_done.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_jobMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t)> *m_fn = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_next{0};
    std::exception_ptr m_failure;
    std::size_t m_helpers = 0;
    std::size_t m_busy = 0;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

} // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t)> &fn)
{
    // The caller takes a share itself, so 3 items ask for 2 helpers, while 0 or 1 item asks for
    // none.
    const auto helpers = std::min(pool().workers(), count / kItemsPerThread - (count > 0 ? 1 : 0));
    // Nested calls and calls while another job runs do their work on the calling thread.
    std::unique_lock job(pool().jobMutex(), std::try_to_lock);
    if (helpers == 0 || tInsideJob || !job.owns_lock()) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    pool().run(count, helpers, fn);
}

} // namespace kiveta::mls

/*
 * Runs tasks first in, first out on a fixed set of threads, each sleeping on its own condition
 * variable so that a post can choose which one to wake. The queue, the idle list, the finishing
 * count and the workers' flags are guarded by m_mutex. A post relies on a worker that is about to
 * finish, wakes one idle worker, or only queues; stop lets the queue drain before it joins.
 */
#include "api/worker_pool.h"

namespace kiveta::core {

namespace {
thread_local void *tCurrentWorker = nullptr;
} // namespace

WorkerPool::WorkerPool(unsigned threadCount)
{
    for (unsigned i = 0; i < threadCount; ++i) {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->pool = this;
    }
    // A separate loop, so that m_workers is complete and its pool pointers are set before a thread
    // runs.
    for (auto &worker : m_workers)
        worker->thread = std::thread([this, &worker = *worker] { work(worker); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::post(std::function<void()> task)
{
    Worker *woken = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_tasks.push_back(std::move(task));
        // With one worker finishing and two posts, the first lowers the count to 0 and the second
        // wakes an idle worker, if there is one.
        if (m_finishing > 0) {
            --m_finishing;
        } else if (!m_idle.empty()) {
            woken = m_idle.back();
            m_idle.pop_back();
            woken->woken = true;
        }
    }
    // A worker that is busy takes the task when it finishes, without a wake-up.
    if (woken)
        woken->wake.notify_one();
}

void WorkerPool::finishingSoon()
{
    auto *self = static_cast<Worker *>(tCurrentWorker);
    if (!self || self->pool != this)
        return;
    std::lock_guard lock(m_mutex);
    if (!self->finishing) {
        self->finishing = true;
        ++m_finishing;
    }
}

void WorkerPool::stop()
{
    std::vector<Worker *> idle;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        idle.swap(m_idle);
        for (Worker *worker : idle)
            worker->woken = true;
    }
    for (Worker *worker : idle)
        worker->wake.notify_one();
    for (auto &worker : m_workers) {
        // A thread cannot join itself, so a stop called from a task skips its own worker.
        if (worker->thread.joinable() && worker->thread.get_id() != std::this_thread::get_id())
            worker->thread.join();
    }
}

void WorkerPool::work(Worker &self)
{
    tCurrentWorker = &self;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            if (self.finishing) {
                // Whatever was left to this worker is in the queue now; it takes all of it.
                self.finishing = false;
                // Posts may already have used up this worker's share, and the unsigned count must
                // not wrap below 0.
                if (m_finishing > 0)
                    --m_finishing;
            }
            while (m_tasks.empty() && !m_stopping) {
                self.woken = false;
                m_idle.push_back(&self);
                // The flag filters out spurious wake-ups. Whoever sets it has already taken this
                // worker off m_idle, so adding it again makes no duplicate.
                self.wake.wait(lock, [&self] { return self.woken; });
            }
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace kiveta::core

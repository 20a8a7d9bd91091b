// The core's own worker threads; every dispatched call runs on one of them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kiveta::core {

class WorkerPool
{
public:
    explicit WorkerPool(unsigned threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void post(std::function<void()> task);
    // Called by a task on one of this pool's threads right before its last, short step (posting
    // its reply): a task posted meanwhile is left to this worker, which takes it a moment later,
    // instead of waking a sleeping one, whose wake-up costs more than the wait. A task must not
    // block after the call.
    void finishingSoon();
    // Runs what is queued, then ends the threads; later posts are dropped.
    void stop();

private:
    struct Worker
    {
        std::condition_variable wake;
        WorkerPool *pool = nullptr;
        bool woken = false;
        bool finishing = false;
        std::thread thread;
    };

    void work(Worker &self);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::unique_ptr<Worker>> m_workers;
    // Waiting workers, the one that went idle last on top: a call wakes the thread that ran
    // most recently, whose cache and processor are still warm, rather than the one asleep longest.
    std::vector<Worker *> m_idle;
    // Workers between finishingSoon and their return to the queue, less the tasks left to them.
    unsigned m_finishing = 0;
    bool m_stopping = false;
};

} // namespace kiveta::core

#include "api/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kiveta::core {
namespace {

// Waits until `done` holds, at most a few seconds: a task left in the queue shows as a timeout.
template<typename Done>
bool waitFor(std::mutex &mutex, std::condition_variable &changed, Done done)
{
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), done);
}

// Calls answered one after another, each next call posted by the task that answers the last
// (as a host posts its next call when a reply arrives), from the moment the worker has said it
// is finishing: no call may be left waiting for a worker that has already gone back to sleep.
TEST(WorkerPool, CallsPostedWhileAWorkerFinishesAreAllRun)
{
    WorkerPool pool(4);
    constexpr int kCalls = 20000;
    std::mutex mutex;
    std::condition_variable changed;
    int answered = 0;
    std::function<void()> call = [&] {
        pool.finishingSoon();
        bool more = false;
        {
            std::lock_guard lock(mutex);
            more = ++answered < kCalls;
        }
        changed.notify_one();
        if (more)
            pool.post(call);
    };
    pool.post(call);
    EXPECT_TRUE(waitFor(mutex, changed, [&] { return answered == kCalls; })) << answered;
}

TEST(WorkerPool, TasksFromManyThreadsRunOnceEachAndStopRunsWhatIsQueued)
{
    std::atomic<int> ran{0};
    {
        WorkerPool pool(4);
        std::vector<std::thread> posters;
        for (int t = 0; t < 8; ++t) {
            posters.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    pool.post([&, i] {
                        // Some tasks say they finish soon, some never do.
                        if (i % 2)
                            pool.finishingSoon();
                        ++ran;
                    });
                }
            });
        }
        for (auto &poster : posters)
            poster.join();
        pool.stop();
        EXPECT_EQ(ran.load(), 8 * 2000);
        pool.post([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 8 * 2000) << "a task posted after stop is dropped";
}

// finishingSoon from a thread outside the pool changes nothing: the next task still wakes a
// worker.
TEST(WorkerPool, FinishingSoonOutsideThePoolIsIgnored)
{
    WorkerPool pool(2);
    std::mutex mutex;
    std::condition_variable changed;
    bool ran = false;
    pool.finishingSoon();
    pool.post([&] {
        {
            std::lock_guard lock(mutex);
            ran = true;
        }
        changed.notify_one();
    });
    EXPECT_TRUE(waitFor(mutex, changed, [&] { return ran; }));
}

} // namespace
} // namespace kiveta::core

/*
 * Runs ten timed items through the concurrent loop and checks that all are tried, that four run at
 * once, and that the first failure is rethrown at the end. A shared tally collects what the items
 * did.
 */
#include "app/chats/for_each_concurrently.h"

#include "app/testing/run_task.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

struct Tally
{
    QList<int> done;
    int inFlight = 0;
    int mostInFlight = 0;
};

QCoro::Task<void> step(std::shared_ptr<Tally> tally, int item)
{
    ++tally->inFlight;
    tally->mostInFlight = std::max(tally->mostInFlight, tally->inFlight);
    QTimer timer;
    timer.setSingleShot(true);
    // Uneven waits, so the workers finish out of order.
    timer.start(std::chrono::milliseconds(5 + (item * 7) % 11));
    co_await timer;
    --tally->inFlight;
    tally->done.append(item);
    // Thrown after the item is counted, so failed items are in the list too.
    if (item == 2 || item == 5)
        throw std::runtime_error("item " + std::to_string(item));
}

} // namespace

TEST(ForEachConcurrentlyTest, EveryItemRunsFourAtATimeAndTheFirstFailureComesLast)
{
    auto tally = std::make_shared<Tally>();
    const QList<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::function<QCoro::Task<void>(int)> action = [tally](int item) { return step(tally, item); };
    try {
        runTask(forEachConcurrently<int>(items, std::move(action)));
        FAIL() << "the failures were lost";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "item 2");
    }
    QList<int> sorted = tally->done;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, items) << "a failing item does not stop the others";
    EXPECT_EQ(tally->mostInFlight, kConcurrentWorkers);
}

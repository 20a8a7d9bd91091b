/*
 * Holds the first job of key a at a gate while the other jobs wait on one already finished, which
 * shows that key b runs meanwhile, that the second a job keeps its place, and that a failure
 * reaches its own caller without stopping the next job.
 */
#include "app/core/keyed_chain.h"

#include "app/testing/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {
// Waits for the gate, notes its name, then fails or gives how many jobs have run.
QCoro::Task<int> gatedJob(ChainLink *gate, QStringList *ran, QString name, bool fail)
{
    co_await gate->wait();
    // The name is noted before the throw, so a failed job still counts: a1 is in the list when a2
    // returns 3.
    ran->append(name);
    if (fail)
        throw std::runtime_error("refused");
    co_return int(ran->size());
}
} // namespace

TEST(KeyedChainTest, KeepsOrderWithinAKeyOnlyAndAFailureBlocksNothing)
{
    KeyedChain<QString> chain;
    ChainLink gate;
    ChainLink open;
    open.finish();
    QStringList ran;

    KeyedChain<QString>::Job<int> failing = [&] { return gatedJob(&gate, &ran, "a1", true); };
    KeyedChain<QString>::Job<int> next = [&] { return gatedJob(&open, &ran, "a2", false); };
    KeyedChain<QString>::Job<int> other = [&] { return gatedJob(&open, &ran, "b1", false); };
    QCoro::Task<int> first = chain.run<int>("a", failing);
    QCoro::Task<int> second = chain.run<int>("a", next);
    QCoro::Task<int> elsewhere = chain.run<int>("b", other);

    EXPECT_EQ(runTask(std::move(elsewhere)), 1);
    EXPECT_EQ(ran, QStringList{"b1"});
    EXPECT_FALSE(chain.idle("a"));
    EXPECT_TRUE(chain.idle("b"));

    gate.finish();
    EXPECT_THROW(runTask(std::move(first)), std::runtime_error);
    EXPECT_EQ(runTask(std::move(second)), 3);
    EXPECT_EQ(ran, (QStringList{"b1", "a1", "a2"}));
    EXPECT_TRUE(chain.idle("a"));
    runTask(chain.drained("a"));
}

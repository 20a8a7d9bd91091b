// When merges start on their own: after a burst of local edits once, never for a local-only
// edit or after the scheduler is gone, and for announced versions this device did not store.

#include "app/chats/layout/layout_merge_scheduler.h"

#include "app/chats/layout/layout_sync_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

void pause(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

class LayoutMergeSchedulerTest : public ::testing::Test
{
protected:
    LayoutMergeSchedulerTest()
        : device(backend, backend.registerAccount().session)
    {}

    std::unique_ptr<LayoutMergeScheduler> scheduler()
    {
        return std::make_unique<LayoutMergeScheduler>(device.engine, [this] { ++merges; });
    }

    BackendFixture backend;
    LayoutDevice device;
    int merges = 0;
};

} // namespace

TEST_F(LayoutMergeSchedulerTest, ABurstOfEditsMergesOnceAfterTheLastOne)
{
    const auto scheduled = scheduler();
    const QString island =
        runTask(device.islands.addIsland(QStringLiteral("Работа"), std::nullopt)).islands[0].id;
    // 450 ms in all since the first edit: each edit started the wait again.
    for (const char *chat : {"c1", "c2", "c3"}) {
        pause(std::chrono::milliseconds(150));
        runTask(device.islands.assignChat(QString::fromLatin1(chat), island));
    }
    EXPECT_EQ(merges, 0);
    ASSERT_TRUE(waitUntil([this] { return merges > 0; }, std::chrono::seconds(3)));
    pause(std::chrono::milliseconds(600));
    EXPECT_EQ(merges, 1);

    // Folding an island is this device's own affair.
    runTask(device.islands.toggleCollapsed(island));
    EXPECT_FALSE(scheduled->waiting());
}

TEST_F(LayoutMergeSchedulerTest, NoMergeStartsOnceTheSchedulerIsGone)
{
    auto scheduled = scheduler();
    runTask(device.pinned.togglePinned(QStringLiteral("c1")));
    EXPECT_TRUE(scheduled->waiting());
    scheduled.reset();
    pause(std::chrono::milliseconds(700));
    EXPECT_EQ(merges, 0);
}

TEST_F(LayoutMergeSchedulerTest, AnAnnouncedVersionMergesUnlessThisDeviceStoredIt)
{
    const auto scheduled = scheduler();
    scheduled->layoutChanged(1);
    EXPECT_EQ(merges, 1);

    runTask(device.pinned.togglePinned(QStringLiteral("c1")));
    device.sync();
    const qint64 stored = *device.engine.lastVersion();
    merges = 0;
    scheduled->layoutChanged(stored);
    EXPECT_EQ(merges, 0);
    scheduled->layoutChanged(stored + 1);
    EXPECT_EQ(merges, 1);
}

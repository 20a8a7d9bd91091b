#include "host/linux/single_instance.h"

#include "app/testing/run_task.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta::host;
using kiveta::testing::waitUntil;

TEST(SingleInstanceTest, SecondClaimFailsAndAsksTheFirstToComeForward)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    const auto lock = QFileInfo(folder.path() + QStringLiteral("/instance.lock")).permissions();
    EXPECT_TRUE(lock & QFileDevice::WriteOwner);
    EXPECT_FALSE(lock & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_FALSE(QFileInfo(folder.path() + QStringLiteral("/instance.sock")).permissions() &
                 (QFileDevice::ReadOther | QFileDevice::WriteOther));

    SingleInstance second(folder.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.notifyRunning({}, 200));
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
}

TEST(SingleInstanceTest, ALeftoverSocketFromACrashedRunIsReplaced)
{
    QTemporaryDir folder;
    {
        SingleInstance crashed(folder.path());
        ASSERT_TRUE(crashed.claim());
    }
    SingleInstance next(folder.path());
    ASSERT_TRUE(next.claim());
    int activations = 0;
    QObject::connect(&next, &SingleInstance::activationRequested, [&] { ++activations; });
    SingleInstance later(folder.path());
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(later.notifyRunning({}, 200));
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
}

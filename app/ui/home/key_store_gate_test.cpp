/*
 * Clicks the gate's retry button against a store in temporary folders and compares the button's
 * state and text right after the click with those once the busy state ends.
 */
#include "app/ui/home/key_store_gate.h"

#include "app/core/preferences.h"
#include "app/server/session_store.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;

TEST(KeyStoreGateTest, RetryIsBusyUntilTheStoreHasOpened)
{
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SessionStore store(SecureStorage(QStringLiteral("kiveta-test-gate")), preferences);
    KeyStoreGate gate(store);
    gate.resize(720, 480);
    int notifications = 0;
    // Connected before the click, so the later count of exactly one covers the whole retry.
    QObject::connect(&store, &SessionStore::changed, [&] { ++notifications; });

    QTest::mouseClick(gate.retryButton(), Qt::LeftButton);
    // These checks come before any waiting: the retry must still be running when the click
    // returns, or the busy look could not be observed.
    EXPECT_TRUE(gate.busy());
    EXPECT_FALSE(gate.retryButton()->isEnabled());
    EXPECT_EQ(gate.retryButton()->text(), QStringLiteral("Открываем…"));
    kiveta::testing::saveScreenshot(&gate, QStringLiteral("key_store_gate_busy"));

    ASSERT_TRUE(kiveta::testing::waitUntil([&] { return !gate.busy(); }));
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(gate.retryButton()->isEnabled());
    EXPECT_EQ(gate.retryButton()->text(), QStringLiteral("Повторить"));
}

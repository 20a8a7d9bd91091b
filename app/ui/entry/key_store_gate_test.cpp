/*
 * Drives the gate by mouse, through its accessible action and inside the whole app root. The first
 * two tests use a gate on its own and wait for the store's change signal or the end of the busy
 * state. The last one runs itself again in a child process whose session bus address leads
 * nowhere, then restores the address and expects the sign-in screen.
 */
#include "app/ui/entry/key_store_gate.h"

#include "app/shell/app_root.h"
#include "app/shell/app_services.h"
#include "app/core/preferences.h"
#include "app/server/api_client.h"
#include "app/server/realtime_client.h"
#include "app/server/session_store.h"
#include "app/server/test_keys.h"
#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/testing/temp_app_folders.h"
#include "app/ui/entry/login_screen.h"
#include "app/ui/widgets/filled_button.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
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
    // Counts the store's signals, to show that one press leads to exactly one change.
    QObject::connect(&store, &SessionStore::changed, [&] { ++notifications; });

    QTest::mouseClick(gate.retryButton(), Qt::LeftButton);
    // The click handler runs inside mouseClick(), so the busy state can be checked at once, before
    // waitUntil() lets the opening finish.
    EXPECT_TRUE(gate.busy());
    EXPECT_FALSE(gate.retryButton()->isEnabled());
    EXPECT_EQ(gate.retryButton()->text(), QStringLiteral("Открываем…"));
    kiveta::testing::saveScreenshot(&gate, QStringLiteral("key_store_gate_busy"));

    ASSERT_TRUE(kiveta::testing::waitUntil([&] { return !gate.busy(); }));
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(gate.retryButton()->isEnabled());
    EXPECT_EQ(gate.retryButton()->text(), QStringLiteral("Повторить"));
}

TEST(KeyStoreGateTest, AnAssistiveToolReadsWhyAndRetriesThroughTheButtonsAction)
{
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SessionStore store(SecureStorage(QStringLiteral("kiveta-test-gate")), preferences);
    KeyStoreGate gate(store);
    gate.resize(720, 480);
    gate.show();
    const QAccessibleInterface *page = QAccessible::queryAccessibleInterface(&gate);
    EXPECT_EQ(page->text(QAccessible::Name), QStringLiteral("Хранилище ключей закрыто"));
    EXPECT_TRUE(page->text(QAccessible::Description)
                    .contains(QStringLiteral("Сообщения никуда не делись")));
    // The helper lists controls without an accessible name, so an empty list is the passing
    // result.
    EXPECT_EQ(kiveta::testing::unnamedControls(&gate), std::vector<std::string>());

    int notifications = 0;
    QObject::connect(&store, &SessionStore::changed, [&] { ++notifications; });
    // Presses through the accessibility interface, with no mouse event, as a screen reader would.
    kiveta::testing::pressAccessible(
        kiveta::testing::findAccessible(&gate, QAccessible::Button, QStringLiteral("Повторить")));
    // Waits for both conditions, so the test does not depend on whether the signal or the end of
    // the busy state comes first.
    ASSERT_TRUE(kiveta::testing::waitUntil([&] { return notifications == 1 && !gate.busy(); }))
        << "the press retried opening the store";
}

namespace {
// The first variable marks the child process; the second carries the working bus address to it,
// since the usual variable is overwritten there.
const char *const kGateChild = "KIVETA_GATE_CHILD";
const char *const kRealBus = "KIVETA_REAL_SESSION_BUS";
} // namespace

// The secret service is reached over the session bus; a process started with a bus address that
// leads nowhere sees the service stopped, and sees it back once the real address is restored.
TEST(KeyStoreGateTest, ShownWhileTheSecretServiceIsAwayAndGivesWayToSignInOnceItIsBack)
{
    // Without the marker this is the parent: it starts the child, judges its output and returns.
    // The rest of the body runs only in the child.
    if (qEnvironmentVariableIsEmpty(kGateChild)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kGateChild), QStringLiteral("1"));
        env.insert(QString::fromLatin1(kRealBus),
                   env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/kiveta-bus"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter picks this one test, so the child does not repeat the others.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeyStoreGateTest.ShownWhile*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        // The exit code is not enough: a filter that matches nothing also ends with 0 by default.
        // This line proves that the test ran.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SessionStore store(SecureStorage(QStringLiteral("kiveta-test-gate-flow")), preferences);
    // This first opening has to fail, because the root picks its screen from the state of the
    // store.
    kiveta::testing::runTask(store.open());
    ASSERT_TRUE(store.openError()) << "the service is away";
    ApiClient client(store, QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    RealtimeClient realtime(store, QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    AppServices services(client, store, preferences, kiveta::testing::sodiumKeys());
    Observable<AppTheme> theme(AppTheme::light);
    RootScreens screens;
    screens.keyStoreGate = [](SessionStore &s) -> QWidget * { return new KeyStoreGate(s); };
    // The home screen is a bare label, as this flow is meant to end at sign-in.
    screens.home = [](AppServices &, const QString &) -> QWidget * { return new QLabel; };
    screens.signIn = [](AppServices &s) -> QWidget * {
        return new LoginScreen(s.accountAuth, s.sessionStore);
    };
    AppRoot root(store, client, services, realtime, theme, screens);
    root.resize(1280, 720);
    root.show();
    ASSERT_EQ(root.currentScreen(), RootScreen::keyStoreGate);
    auto *gate = qobject_cast<KeyStoreGate *>(root.currentPage());
    ASSERT_NE(gate, nullptr);

    // First retry, with the address still broken: the gate must leave its busy state and stay
    // usable.
    QTest::mouseClick(gate->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(kiveta::testing::waitUntil([&] { return !gate->busy(); }));
    EXPECT_EQ(root.currentScreen(), RootScreen::keyStoreGate) << "still away: the gate stays";
    EXPECT_TRUE(gate->retryButton()->isEnabled());
    EXPECT_EQ(gate->retryButton()->text(), QStringLiteral("Повторить"));

    // Changes the child's own environment, and must come before the second click so that this
    // attempt can reach the service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv(kRealBus));
    QTest::mouseClick(gate->retryButton(), Qt::LeftButton);
    // Waits on the root's screen and not on the gate, whose page may already be gone once the root
    // has switched.
    ASSERT_TRUE(
        kiveta::testing::waitUntil([&] { return root.currentScreen() == RootScreen::signIn; }));
    EXPECT_NE(qobject_cast<LoginScreen *>(root.currentPage()), nullptr);
}

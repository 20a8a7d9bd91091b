#include "host/plugins/tray_plugin.h"

#include "app/testing/run_task.h"
#include "engine/engine.h"
#include "host/host_process_test_support.h"
#include "host/host_window.h"
#include "host/linux/stand_in_tray_host_test_support.h"
#include "host/plugins/window_plugin.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using namespace std::chrono_literals;
using host::testing::StandInMenuEntry;
using host::testing::StandInTrayHost;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

namespace {

// The desktop's tray host for the whole run. The toolkit decides once per process, at its first
// tray icon, whether the desktop's tray speaks D-Bus, so the stand-in is there before any icon.
// With KIVETA_TEST_TRAY_HOST=none the run has no tray host at all.
class TrayHostEnvironment : public ::testing::Environment
{
public:
    // With the variable set to "none" the host stays null. The tests that need a host assert one,
    // so such a run suits only the test written for its absence.
    void SetUp() override
    {
        if (qEnvironmentVariable("KIVETA_TEST_TRAY_HOST") == QStringLiteral("none"))
            return;
        // Checked before the host is created, so a run on another platform plugin stops here with
        // the hint about the script.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run through scripts/with-xvfb";
        host = std::make_unique<StandInTrayHost>();
        ASSERT_TRUE(host->arrive()) << "a tray host already answers on the tests' bus";
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    }
    void TearDown() override { host.reset(); }

    std::unique_ptr<StandInTrayHost> host;
};

// GoogleTest owns the environment and deletes it; this pointer only borrows it. The cast is needed
// because the registration returns the base type.
auto *const g_environment = static_cast<TrayHostEnvironment *>(
    ::testing::AddGlobalTestEnvironment(new TrayHostEnvironment));

// Null in a run without a tray host, so callers test it before use.
StandInTrayHost *trayHost()
{
    return g_environment->host.get();
}

QString binDir()
{
    return qEnvironmentVariable("KIVETA_BIN_DIR");
}

// An empty key is left out of the map altogether, which is how the channel marks a separator: the
// pair ("", "") becomes a map holding just an empty label.
QVariantList menuArgument(const QList<std::pair<QString, QString>> &entries)
{
    QVariantList list;
    for (const auto &[key, label] : entries) {
        QVariantMap entry;
        if (!key.isEmpty())
            entry.insert(QStringLiteral("key"), key);
        entry.insert(QStringLiteral("label"), label);
        list.append(entry);
    }
    return list;
}

// The condition never holds, so the wait lasts its full time. For checks that something does not
// happen, where there is no event to wait for.
void letEventsRun(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

class TrayPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Closing the last window would end the test run; the close event's answer tells it.
        QApplication::setQuitOnLastWindowClosed(false);
        host::registerTrayPlugin(engine.registrar(QStringLiteral("tray")), window);
        host::registerWindowPlugin(engine.registrar(QStringLiteral("window")), window);
        // Records each event as one string, the argument after a space: "menuItemClicked" with the
        // key "quit" becomes "menuItemClicked quit". An event without an argument would end in
        // that space, so it is trimmed to "iconClicked".
        engine.channels().setHandler(
            QStringLiteral("kiveta/tray_events"),
            [events = events](QString method, QVariant argument) -> QCoro::Task<QVariant> {
                *events << (method + QLatin1Char(' ') + argument.toString()).trimmed();
                co_return true;
            });
    }
    void TearDown() override { QApplication::setQuitOnLastWindowClosed(true); }

    // Waits for the answer, so calls written one after another take effect in that order. What a
    // handler throws comes out here, which the check on a missing picture relies on.
    QVariant call(const QString &channel, const QString &method, const QVariant &arguments = {})
    {
        return runTask(engine.channels().invokeMethod(channel, method, arguments));
    }
    // The middle entry is the separator, so "open" is at index 0 of the menu the host reports and
    // "quit" at index 2.
    void setUpTray()
    {
        call(tray, QStringLiteral("setIcon"), QStringLiteral("assets/tray/tray.svg"));
        call(tray, QStringLiteral("setToolTip"), QStringLiteral("Kiveta"));
        call(tray, QStringLiteral("setContextMenu"),
             menuArgument({{QStringLiteral("open"), QStringLiteral("Открыть")},
                           {QString(), QString()},
                           {QStringLiteral("quit"), QStringLiteral("Выйти")}}));
    }
    // The tray's showing hangs on the next-frame callback, so until this is called no icon is
    // expected on the desktop.
    void drawFirstFrame()
    {
        engine.view()->setRootWidget(new QLabel(QStringLiteral("корень")));
        ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    }
    // The item that registered after the given count.
    QString newItem(qsizetype before)
    {
        // The count must be taken before the frame is drawn, or the new item could already be in
        // it and the wait would run out. A timeout gives an empty name, which the callers assert
        // against.
        if (!waitUntil([&] { return trayHost()->registeredItems().size() > before; }))
            return {};
        return trayHost()->registeredItems().last();
    }

    const QString tray = QStringLiteral("kiveta/tray");
    const QString windowChannel = QStringLiteral("kiveta/window");
    // Declared ahead of the window, which is built on the engine: members are destroyed in
    // reverse, so the engine outlives the window.
    engine::Engine engine{QDir(binDir()).filePath(QStringLiteral("data"))};
    host::HostWindow window{engine};
    // Shared because the handler inside the engine holds it too. This member is destroyed before
    // the engine, and the handler's copy keeps the list alive until then.
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
};

} // namespace

TEST_F(TrayPluginTest, TheIconGoesUpAfterTheFirstFrameAndItsClicksReachTheApplication)
{
    ASSERT_NE(trayHost(), nullptr);
    setUpTray();
    const qsizetype before = trayHost()->registeredItems().size();
    // Gives an icon that came too early the time to register and so to raise the count.
    letEventsRun(200ms);
    EXPECT_EQ(trayHost()->registeredItems().size(), before)
        << "nothing reaches the desktop before the first frame";
    drawFirstFrame();
    const QString item = newItem(before);
    ASSERT_FALSE(item.isEmpty()) << "the icon registers with the desktop's watcher";

    EXPECT_EQ(trayHost()->toolTip(item), QStringLiteral("Kiveta"));
    const auto menu = trayHost()->menu(item);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->size(), 3);
    EXPECT_EQ(menu->at(0).label, QStringLiteral("Открыть"));
    EXPECT_EQ(menu->at(1).type, QStringLiteral("separator"));
    EXPECT_EQ(menu->at(2).label, QStringLiteral("Выйти"));

    // The host clicks by its own entry ids, not by the application's keys. Clicking index 2 before
    // index 0 shows that each id leads back to its own key and that the events keep their order.
    ASSERT_TRUE(trayHost()->activate(item));
    ASSERT_TRUE(trayHost()->clickMenuEntry(item, menu->at(2).id));
    ASSERT_TRUE(trayHost()->clickMenuEntry(item, menu->at(0).id));
    ASSERT_TRUE(waitUntil([&] { return events->size() == 3; }));
    EXPECT_EQ(*events,
              (QStringList{QStringLiteral("iconClicked"), QStringLiteral("menuItemClicked quit"),
                           QStringLiteral("menuItemClicked open")}));

    // Taken before the picture changes, as the later pixels are judged by their difference from
    // these.
    const auto normal = trayHost()->iconPixels(item);
    ASSERT_TRUE(normal.has_value() && !normal->isEmpty());
    call(tray, QStringLiteral("setIcon"), QStringLiteral("assets/tray/tray_unread.svg"));
    EXPECT_TRUE(waitUntil([&] { return trayHost()->iconPixels(item) != normal; }))
        << "the panel paints the new picture";
    // A picture that does not exist makes the call itself fail, and the exception passes through
    // the channel to the caller.
    EXPECT_THROW(call(tray, QStringLiteral("setIcon"), QStringLiteral("assets/tray/none.svg")),
                 std::runtime_error);
}

TEST_F(TrayPluginTest, ClosingHidesTheWindowOnlyWhileATrayHostShowsTheIcon)
{
    ASSERT_NE(trayHost(), nullptr);
    setUpTray();
    const qsizetype before = trayHost()->registeredItems().size();
    drawFirstFrame();
    const QString item = newItem(before);
    ASSERT_FALSE(item.isEmpty());

    // An accepted close returns true. The window is then shown again, since the second half needs
    // a visible one to hide.
    EXPECT_TRUE(window.close()) << "not asked to: closing ends the program";
    window.show();
    call(windowChannel, QStringLiteral("setPreventClose"), true);
    // QWidget::close() returns false when the close event is ignored, so false together with an
    // invisible window means hidden, not closed.
    EXPECT_FALSE(window.close()) << "the close is turned into hiding";
    EXPECT_FALSE(window.isVisible());
    call(windowChannel, QStringLiteral("show"));
    EXPECT_TRUE(window.isVisible());

    // "setPreventClose" is still on; the host's absence alone turns the answer from false to true.
    trayHost()->leave();
    EXPECT_TRUE(window.close()) << "with the tray host gone nothing could bring the window back";
    // The host is shared by the whole run, so it returns for the tests that follow.
    ASSERT_TRUE(trayHost()->arrive());
}

// Run in both kinds of run: where the tray host went away, and where there never was one.
TEST_F(TrayPluginTest, WithoutATrayHostClosingEndsTheProgram)
{
    // Either way the test goes on from the same state, with no host on the bus.
    if (trayHost())
        trayHost()->leave();
    setUpTray();
    call(windowChannel, QStringLiteral("setPreventClose"), true);
    drawFirstFrame();
    // Lets the tray's deferred showing take place first, so the close below is decided after it.
    letEventsRun(200ms);
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    if (trayHost()) {
        ASSERT_TRUE(trayHost()->arrive());
    }
}

// Uses no fixture: the tray belongs to the child process, and the labels checked are the program's
// own. The host in this process acts as the child's desktop.
TEST(TrayProgramTest, TheProgramsTrayMenuIsLabelledAndItsQuitEndsTheProgram)
{
    ASSERT_NE(trayHost(), nullptr);
    QTemporaryDir home;
    host::testing::HostProcess program(home, host::testing::nativeCoreDir());
    // The prepared environment is read and added to, not replaced, so what the helper has set
    // stays in force.
    QProcessEnvironment env = program.process.processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.process.setProcessEnvironment(env);
    const qsizetype before = trayHost()->registeredItems().size();
    program.process.start();
    ASSERT_TRUE(program.process.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return trayHost()->registeredItems().size() > before; }, 20s))
        << "the program's icon registers with the desktop's watcher";
    const QString item = trayHost()->registeredItems().last();

    EXPECT_EQ(trayHost()->toolTip(item), QStringLiteral("Kiveta"));
    const auto menu = trayHost()->menu(item);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->size(), 3);
    EXPECT_EQ(menu->at(0).label, QStringLiteral("Открыть Kiveta"));
    EXPECT_EQ(menu->at(1).type, QStringLiteral("separator"));
    EXPECT_EQ(menu->at(2).label, QStringLiteral("Выйти"));

    // Opening must leave the program running; only the entry at index 2 may end it.
    ASSERT_TRUE(trayHost()->clickMenuEntry(item, menu->at(0).id));
    EXPECT_EQ(program.process.state(), QProcess::Running);
    ASSERT_TRUE(trayHost()->clickMenuEntry(item, menu->at(2).id));
    // The program may end while the click's answer is awaited, before any wait for it begins.
    ASSERT_TRUE(waitUntil([&] { return program.process.state() == QProcess::NotRunning; }, 10s))
        << "«Выйти» ends the program";
    // A crash would also satisfy the wait above, so the exit status and code tell a proper quit
    // from one.
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

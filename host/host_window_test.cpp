/*
 * Tests the window in this process with a real engine, and the whole program as a child process.
 * The window tests never run the application: where a frame is needed, they set a root widget
 * themselves. The process tests judge the program from outside, by its exit code, its output and
 * the files it leaves in its temporary home.
 */
#include "host/host_window.h"

#include "app/testing/run_task.h"
#include "engine/engine.h"
#include "host/host_process_test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::host::testing::HostProcess;
using kiveta::host::testing::nativeCoreDir;
using kiveta::testing::waitUntil;

TEST(HostWindowTest, StaysHiddenUntilTheFirstFrameThenShowsNormal)
{
    engine::Engine engine(QDir::tempPath());
    host::HostWindow window(engine);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kiveta"));
    // Gives anything already queued the chance to show the window too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    // Content leads to the first frame, whose callback, set in the window's constructor, calls
    // showNormal.
    engine.view()->setRootWidget(new QLabel(QStringLiteral("корень")));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(window.isMaximized());
}

TEST(HostWindowTest, OpensWithinTheScreensAvailableAreaCentredAndKeepsTheMinimumThatFits)
{
    engine::Engine engine(QDir::tempPath());
    host::HostWindow window(engine);
    const QRect available = window.screen()->availableGeometry();
    auto expectPlaced = [&] {
        EXPECT_TRUE(available.contains(window.geometry()))
            << "the window fits the screen " << available.width() << "x" << available.height();
        // One pixel of slack, because QRect::center rounds down: an area 801 wide from 0 has its
        // centre at 400, a 480-wide window placed at 160 has it at 399.
        EXPECT_LE((window.geometry().center() - available.center()).manhattanLength(), 1);
    };
    expectPlaced();
    // Taller than the screen on purpose: with 800 available it asks for 900, and the minimum must
    // be cut to 800. The width of 480 is expected back uncut, so the test needs a screen at least
    // that wide.
    window.setMinimumWindowSize(QSize(480, available.height() + 100));
    EXPECT_EQ(window.minimumSize(), QSize(480, available.height()));
    expectPlaced();
    EXPECT_EQ(window.height(), available.height()) << "placed again for the minimum before showing";
}

TEST(HostProcessTest, ASecondStartHandsOverAndExitsWithZero)
{
    QTemporaryDir home;
    HostProcess first(home, nativeCoreDir());
    first.process.start();
    ASSERT_TRUE(first.process.waitForStarted());
    const QString socket = QDir(home.path()).filePath(QStringLiteral("XDG_RUNTIME_DIR/kiveta/instance.sock"));
    // The socket shows that the first process holds the claim. Started any sooner, the second
    // could win it and keep running instead of handing over.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(socket); }, std::chrono::seconds(20)));

    HostProcess second(home, nativeCoreDir());
    second.process.start();
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    // The hand-over must not end the first process, which is why it is stopped explicitly below.
    EXPECT_EQ(first.process.state(), QProcess::Running);
    first.process.terminate();
    first.process.waitForFinished(5000);
}

TEST(HostProcessTest, WithoutTheNativeCoreTheStartFailsWithOneRecordAndStatusOne)
{
    QTemporaryDir home;
    QTemporaryDir emptyCore;
    HostProcess host(home, emptyCore.path());
    host.process.start();
    ASSERT_TRUE(host.process.waitForFinished(20000));
    EXPECT_EQ(host.process.exitCode(), 1);
    EXPECT_TRUE(host.process.readAllStandardError().contains("Kiveta не может запуститься"));
    QFile log(QDir(home.path()).filePath(QStringLiteral("XDG_DATA_HOME/kiveta/crashes.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // A single piece means one record and no newline at the end: a closing newline would add an
    // empty second piece.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(R"("source":"async")"));
}

TEST(HostProcessTest, WithoutASessionBusTheFirstFrameStillComes)
{
    QTemporaryDir home;
    HostProcess host(home, nativeCoreDir());
    QProcessEnvironment env = host.process.processEnvironment();
    // Neither the secret store opened ahead nor the application's own read may hold the start.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + QDir(home.path()).filePath(QStringLiteral("no-bus")));
    // Makes the program quit by itself after its first frame, so a start that hangs shows up as
    // the 20-second wait running out.
    env.insert(QStringLiteral("KIVETA_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    // processEnvironment returned a copy, so the changes count only once they are set back, and
    // that has to happen before start.
    host.process.setProcessEnvironment(env);
    host.process.start();
    ASSERT_TRUE(host.process.waitForFinished(20000));
    EXPECT_EQ(host.process.exitCode(), 0);
    EXPECT_TRUE(host.process.readAllStandardOutput().contains("first-frame"));
}

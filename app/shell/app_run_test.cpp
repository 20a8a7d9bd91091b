/*
 * Runs whole application starts in temporary folders, with the start-up steps replaced by
 * coroutines that log when they begin and end, and with plain labels as screens. The tests read
 * the order of the start from that shared log, then compare the run's root, theme and session with
 * what was stored or answered beforehand. A start expected to finish goes through runTask; one
 * that must be observed midway or must fail is spawned, and waitUntil turns the event loop until
 * its effects show. Crash and timing logs are drained before they are read, because their entries
 * may still be on the way to disk.
 */
#include "app/shell/app_run.h"

#include "app/core/crash_log.h"
#include "app/core/display_settings.h"
#include "app/core/guarded_task.h"
#include "app/core/preferences.h"
#include "app/core/timing_log.h"
#include "app/server/session_store.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "engine/engine_view.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

namespace {

// The label's text tells which factory made the page. The home label carries the user id it was
// given, so a test can check that the right user reached it.
RootScreens labelScreens()
{
    RootScreens screens;
    screens.keyStoreGate = [](SessionStore &) -> QWidget * { return new QLabel(QStringLiteral("gate")); };
    screens.home = [](AppServices &, const QString &user) -> QWidget * { return new QLabel(user); };
    screens.signIn = [](AppServices &) -> QWidget * { return new QLabel(QStringLiteral("sign in")); };
    return screens;
}

// Records what each step of the start-up saw of the run when it began and ended. The steps are
// coroutines with their state in their own frames, so a detached step that outlives the test
// touches nothing of it.
QCoro::Task<void> slowStepRun(std::shared_ptr<QStringList> events, QString name, bool fail)
{
    *events << name + QStringLiteral(" begins");
    // The pause makes overlap visible: steps started together log both beginnings before either
    // end, while steps awaited one after another would log begin, end, begin, end.
    co_await QCoro::sleepFor(30ms);
    *events << name + QStringLiteral(" ends");
    // Thrown only after the "ends" entry, so a test can wait for a failing step by name just as
    // for a successful one.
    if (fail)
        throw std::runtime_error("no library");
}

// Sleeps far longer than the 30 ms of a slow step, so its "ends" entry is still absent when a
// start that does not await it returns. The caller works out `clientsExist` at the moment the step
// is called.
QCoro::Task<void> detachedStepRun(std::shared_ptr<QStringList> events, QString name, bool clientsExist)
{
    *events << name + (clientsExist ? QStringLiteral(" after clients") : QStringLiteral(" before clients"));
    co_await QCoro::sleepFor(200ms);
    *events << name + QStringLiteral(" ends");
}

struct Observer
{
    // Shared with every step handed out, which keeps the list alive for a step still asleep when
    // the test returns.
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
    // Has to be filled in between makeRun and start: the steps are needed to build the run, yet a
    // detached step looks at the run as soon as it is called.
    AppRun *run = nullptr;

    std::function<QCoro::Task<void>()> slowStep(const QString &name, bool fail = false)
    {
        // The lambda passes its captures on as by-value parameters, so the coroutine's frame owns
        // them. Were the lambda itself the coroutine, its captures would stay in the closure and
        // be lost if that went first.
        return [events = events, name, fail] { return slowStepRun(events, name, fail); };
    }
    std::function<QCoro::Task<void>()> detachedStep(const QString &name)
    {
        // Reads the run through `this` only while being called, so the Observer must live until
        // then; afterwards the coroutine holds nothing but values.
        return [this, name] { return detachedStepRun(events, name, run->apiClient() != nullptr); };
    }
};

class AppRunTest : public ::testing::Test
{
protected:
    std::unique_ptr<AppRun> makeRun(StartupSteps steps)
    {
        return std::make_unique<AppRun>(view, preferences, SecureStorage(QStringLiteral("kiveta-test-run")),
                                        std::move(steps), labelScreens());
    }

    // Declared first because the preferences path is built from it, and therefore also destroyed
    // last, after the preferences and the view.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    engine::EngineView view;
};

} // namespace

TEST_F(AppRunTest, AwaitsTheStartTasksTogetherThenShowsTheRootAndTimesTheFirstFrame)
{
    // Stored under the old key before the start, so the nordDark theme expected below can only
    // come from settings that were loaded and carried over.
    runTask(preferences.setString(kOldThemeKey, QStringLiteral("dark")));
    Observer observer;
    StartupSteps steps;
    steps.startNativeCore = observer.slowStep(QStringLiteral("native"));
    steps.setUpTrayAndWindow = observer.slowStep(QStringLiteral("tray"));
    steps.drainNativePanics = observer.detachedStep(QStringLiteral("panics"));
    steps.cleanAttachmentCache = observer.detachedStep(QStringLiteral("cache"));
    auto run = makeRun(steps);
    observer.run = run.get();

    // Setting the beginning 50 ms into the past gives the measured time a known lower bound,
    // however fast the start itself is.
    const auto startedAt = AppRun::Clock::now() - 50ms;
    runTask(run->start(startedAt));

    // Both steps sleep equally long, so they end in the order they began. Entries 0 to 3 belong to
    // the awaited steps, and 4 and 5 to the detached ones.
    EXPECT_EQ(observer.events->mid(0, 4),
              (QStringList{QStringLiteral("native begins"), QStringLiteral("tray begins"),
                           QStringLiteral("native ends"), QStringLiteral("tray ends")}))
        << "the six tasks overlap";
    EXPECT_EQ(observer.events->mid(4, 2),
              (QStringList{QStringLiteral("panics before clients"), QStringLiteral("cache before clients")}));
    EXPECT_FALSE(observer.events->contains(QStringLiteral("panics ends"))) << "detached steps are not awaited";
    ASSERT_NE(run->root(), nullptr);
    EXPECT_EQ(view.rootWidget(), run->root());
    EXPECT_EQ(run->themeSetting().value(), AppTheme::nordDark) << "settings are loaded before the root";
    EXPECT_EQ(run->root()->currentScreen(), RootScreen::signIn);
    EXPECT_TRUE(run->root()->darkTheme());

    // Has to be checked before waitUntil turns the event loop, since the frame may be drawn there.
    EXPECT_FALSE(run->startElapsed()) << "timed only once the frame is drawn";
    ASSERT_TRUE(waitUntil([&] { return run->startElapsed().has_value(); }));
    EXPECT_GE(*run->startElapsed(), 50ms);
    runTask(TimingLog::drained());
    const auto timings = TimingLog().readAll();
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_EQ(timings[0].what, RunPlace::start);
    EXPECT_GE(timings[0].ms, 50);
}

TEST_F(AppRunTest, TheSessionIsReadAfterTheReadAheadAndTakesItsAnswer)
{
    Observer observer;
    StartupSteps steps;
    QStringList asked;
    // Notes the question, files the answer and only then starts the slow step, so the answer is in
    // place 30 ms before the read-ahead counts as ended.
    steps.secureStorageReadAhead = [&asked, step = observer.slowStep(QStringLiteral("storage"))](
                                       QString service, QString key) {
        asked << service << key;
        // What the platform read ahead: the storage is locked.
        SecureStorage::takeReadAhead(
            service, key, {SecureStorageReadAhead::Kind::locked, {}, QStringLiteral("заперто")});
        return step();
    };
    auto run = makeRun(steps);
    observer.run = run.get();

    // Spawned and not awaited, so the signal below can be connected while the storage step still
    // sleeps and before the session is read.
    spawnGuarded(run->start(AppRun::Clock::now()));
    QObject::connect(run->sessionStore(), &SessionStore::changed, run.get(),
                     [events = observer.events] { *events << QStringLiteral("session read"); });
    ASSERT_TRUE(waitUntil([&] { return run->root() != nullptr; }));
    // "session read" appears once and last, which shows that the session read waited for the
    // read-ahead to end.
    EXPECT_EQ(*observer.events,
              (QStringList{QStringLiteral("storage begins"), QStringLiteral("storage ends"),
                           QStringLiteral("session read")}));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("kiveta-test-run"), SessionStore::kEntry}));
    EXPECT_TRUE(run->sessionStore()->openErrorText().contains(QStringLiteral("заперто")))
        << "the offered answer is the session read's outcome";
}

TEST_F(AppRunTest, WithoutTheNativeCoreNoRootIsShownAndOneAsyncRecordIsKept)
{
    runTask(preferences.setString(kOldThemeKey, QStringLiteral("light")));
    Observer observer;
    StartupSteps steps;
    steps.startNativeCore = observer.slowStep(QStringLiteral("native"), true);
    steps.setUpTrayAndWindow = observer.slowStep(QStringLiteral("tray"));
    steps.drainNativePanics = observer.detachedStep(QStringLiteral("panics"));
    auto run = makeRun(steps);
    observer.run = run.get();

    // The start is expected to fail. Spawned guarded, its exception becomes the async crash record
    // checked below; runTask would throw it into the test.
    spawnGuarded(run->start(AppRun::Clock::now()));
    // The native core's step may begin after the others, so its failure is awaited by name.
    ASSERT_TRUE(waitUntil([&] {
        return observer.events->contains(QStringLiteral("tray ends")) &&
               observer.events->contains(QStringLiteral("native ends"));
    }));
    // The failure is recorded once the joint wait it stopped has ended, which a loaded machine
    // may take a while to get to.
    ASSERT_TRUE(waitUntil([&] {
        runTask(CrashLog::drained());
        return !CrashLog().readAll().empty();
    }));
    // One more turn of the loop and another drain give a second record or a late root the chance
    // to show up before the checks that there is none.
    QCoreApplication::processEvents();
    runTask(CrashLog::drained());

    EXPECT_EQ(run->root(), nullptr);
    EXPECT_EQ(view.rootWidget(), nullptr);
    // Joining the entries finds a "panics" entry whatever follows the name; the detached step must
    // not even have begun.
    EXPECT_FALSE(observer.events->join(QLatin1Char(' ')).contains(QStringLiteral("panics")));
    EXPECT_EQ(preferences.getString(kThemeKey), QStringLiteral("nordLight"))
        << "every task of the joint wait completed before the failure stopped the start";
    const auto records = CrashLog().readAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, CrashSource::async);
    EXPECT_EQ(records[0].error, QStringLiteral("runtime_error"));
}

TEST_F(AppRunTest, TheRootFollowsTheThemeAndTheSessionStore)
{
    auto run = makeRun({});
    runTask(run->start(AppRun::Clock::now()));
    AppRoot *root = run->root();
    ASSERT_NE(root, nullptr);
    int screens = 0;
    // Connected after the start, so the first sign-in screen is not counted.
    QObject::connect(root, &AppRoot::screenChanged, [&] { ++screens; });

    run->themeSetting().set(AppTheme::nordDark);
    EXPECT_TRUE(root->darkTheme());
    // The palette belongs to the whole application, so a theme change must reach it as well as the
    // root.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x2E3440));
    run->themeSetting().set(AppTheme::light);
    EXPECT_FALSE(root->darkTheme());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF6F7F9));

    runTask(run->sessionStore()->replaceSession({QStringLiteral("a"), QStringLiteral("r"),
                                                 QStringLiteral("user-1"), std::nullopt, std::nullopt}));
    EXPECT_EQ(root->currentScreen(), RootScreen::home);
    EXPECT_EQ(qobject_cast<QLabel *>(root->currentPage())->text(), QStringLiteral("user-1"));
    runTask(run->sessionStore()->clear());
    EXPECT_EQ(root->currentScreen(), RootScreen::signIn);
    // One change to home and one back to sign-in; the two theme changes above add none.
    EXPECT_EQ(screens, 2);
}

// The desktop's answer, given after a while as a real desktop gives it.
QCoro::Task<bool> desktopAnswerRun(std::shared_ptr<int> asked, bool dark)
{
    ++*asked;
    co_await QCoro::sleepFor(20ms);
    co_return dark;
}

TEST_F(AppRunTest, TheRootsFirstThemeUsesTheDesktopSchemeReadAheadAndLaterOnesAskAgain)
{
    const bool desktopDark = true;
    auto asked = std::make_shared<int>(0);
    StartupSteps steps;
    // `desktopDark` is a constant initialised with a literal, so the lambda may use it without
    // capturing it.
    steps.desktopPrefersDark = [asked] { return desktopAnswerRun(asked, desktopDark); };
    auto run = makeRun(steps);
    runTask(run->start(AppRun::Clock::now()));
    // The desktop's answer matters only under the system theme, so this premise is checked first.
    ASSERT_EQ(run->themeSetting().value(), AppTheme::system);
    EXPECT_EQ(*asked, 1) << "asked once at start";
    EXPECT_EQ(run->root()->darkTheme(), desktopDark);
    // Builds further roots around the same run's services, so that the first theme can be tried
    // with either read-ahead answer without another start.
    auto rootWith = [&](bool desktopDarkAtStart) {
        return std::make_unique<AppRoot>(*run->sessionStore(), *run->apiClient(), *run->services(),
                                         *run->realtimeClient(), run->themeSetting(),
                                         labelScreens(), desktopDarkAtStart, steps.desktopPrefersDark);
    };
    EXPECT_TRUE(rootWith(true)->darkTheme());
    EXPECT_FALSE(rootWith(false)->darkTheme());
    EXPECT_EQ(*asked, 1) << "the read-ahead answer needs no question of its own";

    // Starts with the opposite of the desktop's real answer: light, while the desktop is dark.
    // Turning dark later therefore proves that a new question was asked and its answer applied.
    const auto root = rootWith(!desktopDark);
    run->themeSetting().set(AppTheme::light);
    run->themeSetting().set(AppTheme::system);
    EXPECT_FALSE(root->darkTheme()) << "the UI thread does not wait for the desktop";
    EXPECT_TRUE(waitUntil([&] { return root->darkTheme() == desktopDark; }));

    // An answer that comes after the user chose a theme of their own is not applied.
    run->themeSetting().set(AppTheme::light);
    // Asks the desktop once more; the switch to light on the next line comes while that answer is
    // still 20 ms away.
    run->themeSetting().set(AppTheme::system);
    run->themeSetting().set(AppTheme::light);
    // Three times the answer's delay, so a late answer would have arrived and shown by the time of
    // the check.
    runTask(QCoro::sleepFor(60ms));
    EXPECT_FALSE(root->darkTheme());
}

TEST_F(AppRunTest, PendingWritesAreFlushedBeforeQuitting)
{
    auto run = makeRun({});
    runTask(run->start(AppRun::Clock::now()));
    for (int i = 0; i < 5; ++i)
        CrashLog().reportError(QStringLiteral("pending %1").arg(i), CrashSource::optional);
    // The returned task is not awaited, which leaves it to the flush to get the value to disk.
    preferences.setString(QStringLiteral("feed_layout"), QStringLiteral("left"));
    run->flushBeforeQuit(2s);
    EXPECT_EQ(CrashLog().readAll().size(), 5u);
    // A second object on the same path cannot answer from the first one's memory, so the value
    // must have been written.
    Preferences reread(preferences.path());
    EXPECT_EQ(reread.getString(QStringLiteral("feed_layout")), QStringLiteral("left"));
}

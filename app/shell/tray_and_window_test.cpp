/*
 * Runs the window and tray code against a fake host that writes each plugin call down as one line
 * of text, so order and arguments are compared as string lists. The fake can refuse a chosen call,
 * which is how failures in the set-up and in quitting are played through. Clicks are sent over the
 * same events channel the real host would use. The marker tests use real time with a short delay,
 * and the last test covers the one object shared by the process.
 */
#include "app/shell/tray_and_window.h"

#include "app/core/observable.h"
#include "app/core/tray_unread_marker.h"
#include "app/shell/tray_unread_state.h"
#include "app/testing/run_task.h"
#include "engine/method_channel.h"

#include <QElapsedTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

namespace {

// Turns arguments into short text: the size map becomes "480x600", the menu list
// "open:label|-|quit:label", and a plain value its own string, such as "true". A call without
// arguments gives an empty text.
QString describe(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = arguments.toMap();
        return QStringLiteral("%1x%2")
            .arg(map.value(QStringLiteral("width")).toInt())
            .arg(map.value(QStringLiteral("height")).toInt());
    }
    if (arguments.typeId() == QMetaType::QVariantList) {
        QStringList entries;
        for (const QVariant &entry : arguments.toList()) {
            const QVariantMap item = entry.toMap();
            // An entry without a key, like the empty map in the tray menu, is written as a dash.
            entries << (item.contains(QStringLiteral("key"))
                            ? item.value(QStringLiteral("key")).toString() + QLatin1Char(':') +
                                  item.value(QStringLiteral("label")).toString()
                            : QStringLiteral("-"));
        }
        return entries.join(QLatin1Char('|'));
    }
    return arguments.toString();
}

// The host's window and tray plugins as the application sees them: every call is written down as
// "<window|tray> <method> <arguments>", and the call named in `failing` fails.
struct FakeHost
{
    explicit FakeHost(engine::MethodChannels &channels)
    {
        for (const QString &name : {QStringLiteral("window"), QStringLiteral("tray")}) {
            // The handler copies the shared pointers and not `this`, so it stays usable apart from
            // the FakeHost object.
            channels.setHandler(QStringLiteral("kiveta/") + name,
                                [calls = calls, failing = failing, name](
                                    QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                                    // Trimming removes the blank left by a call without arguments:
                                    // "window show " becomes "window show".
                                    const QString call = (name + QLatin1Char(' ') + method +
                                                          QLatin1Char(' ') + describe(arguments))
                                                             .trimmed();
                                    *calls << call;
                                    // The call is already written down, so a refused one still
                                    // shows in the list. The emptiness check is needed because
                                    // every string starts with an empty one.
                                    if (!failing->isEmpty() && call.startsWith(*failing))
                                        throw std::runtime_error("refused");
                                    co_return true;
                                });
        }
    }
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
    std::shared_ptr<QString> failing = std::make_shared<QString>();
};

// The complete expected log of a successful set-up. The failure test also uses each entry as the
// call to refuse, so order and text both matter.
const QStringList kSetUpCalls{
    QStringLiteral("window ensureInitialized"),
    QStringLiteral("window setMinimumSize 480x600"),
    QStringLiteral("tray setIcon assets/tray/tray.svg"),
    QStringLiteral("tray setToolTip Kiveta"),
    QStringLiteral("tray setContextMenu open:Открыть Kiveta|-|quit:Выйти"),
    QStringLiteral("window setPreventClose true"),
};

const QStringList kQuitCalls{
    QStringLiteral("tray destroy"),
    QStringLiteral("window setPreventClose false"),
    QStringLiteral("window destroy"),
};

class TrayAndWindowTest : public ::testing::Test
{
protected:
    // Plays the host's side: sends a tray event to the application's handler and returns its
    // answer.
    QVariant tell(const QString &method, const QVariant &argument = {})
    {
        return runTask(
            channels.invokeMethod(QString::fromLatin1(kTrayEventsChannel), method, argument));
    }
    QStringList callsSince(qsizetype from) const { return host.calls->mid(from); }

    // Declared before the host, which registers its handlers here while being constructed.
    engine::MethodChannels channels;
    FakeHost host{channels};
    Observable<bool> wanted{false};
};

} // namespace

TEST_F(TrayAndWindowTest, SetsUpWindowAndTrayInOrderOnceAndThenListensToTheTray)
{
    TrayAndWindow tray(channels, wanted);
    EXPECT_FALSE(channels.hasHandler(QString::fromLatin1(kTrayEventsChannel)));
    runTask(tray.setUp());
    EXPECT_EQ(*host.calls, kSetUpCalls);
    EXPECT_TRUE(tray.ready());
    ASSERT_NE(tray.unreadState(), nullptr);
    EXPECT_FALSE(tray.unreadState()->unread());
    // The second set-up must finish normally and add no call to the six already listed.
    runTask(tray.setUp());
    EXPECT_EQ(host.calls->size(), kSetUpCalls.size()) << "set up once per run";

    struct Event
    {
        const char *method;
        QString argument;
        QStringList calls;
    };
    // "quit" stands last because it takes the tray and window down; "settings" is a key that
    // nothing handles.
    const Event events[] = {
        {"iconClicked", {}, {QStringLiteral("window show")}},
        {"menuItemClicked", QStringLiteral("open"), {QStringLiteral("window show")}},
        {"menuItemClicked", QStringLiteral("settings"), {}},
        {"menuItemClicked", QStringLiteral("quit"), kQuitCalls},
    };
    for (const Event &event : events) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(event.method), event.argument).toStdString());
        const qsizetype before = host.calls->size();
        tell(QString::fromLatin1(event.method), event.argument);
        // Quitting is spawned by the handler, so its calls may come after the event is answered.
        // For "settings" the expected count is zero and the wait ends at once.
        EXPECT_TRUE(waitUntil([&] { return callsSince(before).size() >= event.calls.size(); }));
        // Gives a surplus call the chance to appear before the exact comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(callsSince(before), event.calls);
    }
}

TEST_F(TrayAndWindowTest, AFailingStepLeavesNoTrayNoListenerAndNoMarker)
{
    for (qsizetype failing = 0; failing < kSetUpCalls.size(); ++failing) {
        SCOPED_TRACE(kSetUpCalls[failing].toStdString());
        host.calls->clear();
        *host.failing = kSetUpCalls[failing];
        // A new object for each refused step, since one object tries its set-up only once.
        TrayAndWindow tray(channels, wanted);
        runTask(tray.setUp());
        // The refused call is itself listed: with index 2 the log holds ensureInitialized,
        // setMinimumSize and the refused setIcon, three entries in all.
        EXPECT_EQ(*host.calls, kSetUpCalls.mid(0, failing + 1)) << "the set-up stops there";
        EXPECT_FALSE(tray.ready());
        EXPECT_FALSE(channels.hasHandler(QString::fromLatin1(kTrayEventsChannel)));
        EXPECT_EQ(tray.unreadState(), nullptr);
        // Raising and lowering the wanted state would change the icon if anything still followed
        // it.
        wanted.set(true);
        wanted.set(false);
        EXPECT_EQ(host.calls->size(), failing + 1) << "nobody sets the marker";
    }
}

TEST_F(TrayAndWindowTest, QuittingClosesTheWindowEvenWhenTheHostRefusesAnEarlierStep)
{
    TrayAndWindow tray(channels, wanted);
    runTask(tray.setUp());
    // Refuses the first and then the second quitting step. The same tray serves both rounds, as
    // the fake host only records and destroys nothing.
    for (const QString &refused : {kQuitCalls[0], kQuitCalls[1]}) {
        SCOPED_TRACE(refused.toStdString());
        const qsizetype before = host.calls->size();
        *host.failing = refused;
        EXPECT_THROW(runTask(tray.quit()), std::runtime_error) << "the failure is passed on";
        // All three calls are made in order, although one of them was refused.
        EXPECT_EQ(callsSince(before), kQuitCalls);
    }
    *host.failing = QStringLiteral("window show");
    EXPECT_NO_THROW(runTask(tray.showMainWindow())) << "showing drops its failures";
}

TEST_F(TrayAndWindowTest, TheMarkerGoesUpAtOnceAndDownOnlyAfterAQuietDelay)
{
    // Much shorter than the default of one second, yet long enough to look at the state before it
    // runs out.
    constexpr auto delay = 150ms;
    TrayAndWindow tray(channels, wanted, delay);
    runTask(tray.setUp());
    const QString unread = QStringLiteral("tray setIcon assets/tray/tray_unread.svg");
    const QString normal = QStringLiteral("tray setIcon assets/tray/tray.svg");
    qsizetype before = host.calls->size();

    // Neither the unchanged observable nor a direct request for "off" may start the timer while
    // the marker is down.
    wanted.set(false);
    tray.unreadState()->set(false);
    EXPECT_FALSE(tray.unreadState()->resetPending()) << "already off: no timer";

    wanted.set(true);
    EXPECT_EQ(callsSince(before), QStringList{unread}) << "on at once";
    before = host.calls->size();
    QElapsedTimer clock;
    // Started before the marker is lowered, so the measured time cannot come out shorter than the
    // delay.
    clock.start();
    wanted.set(false);
    // Still up right after the request; only the end of the delay takes it down.
    EXPECT_TRUE(tray.unreadState()->unread());
    ASSERT_TRUE(waitUntil([&] { return !callsSince(before).isEmpty(); }));
    EXPECT_GE(clock.elapsed(), delay.count());
    EXPECT_EQ(callsSince(before), QStringList{normal});
    EXPECT_FALSE(tray.unreadState()->unread());

    wanted.set(true);
    // Taken after the marker went up again, so that icon change is not counted below.
    before = host.calls->size();
    wanted.set(false);
    wanted.set(true);
    // The condition is never true, so this keeps the event loop turning for the full 450 ms, three
    // delays, in which an uncancelled reset would fire.
    kiveta::testing::waitUntil([] { return false; }, delay * 3);
    EXPECT_TRUE(callsSince(before).isEmpty()) << "a new message within the delay cancels the reset";
    EXPECT_TRUE(tray.unreadState()->unread());
    EXPECT_FALSE(tray.unreadState()->resetPending());
}

TEST(ProcessTrayAndWindowTest, TheProgramsTrayFollowsTheProcessWideUnreadMarker)
{
    // The program's tray lives as long as the process, and so must the channels it calls.
    static engine::MethodChannels channels;
    static FakeHost host(channels);
    // Holds only while nothing else in this process has set the program's tray up, since that
    // object is never reset.
    ASSERT_FALSE(trayReady());
    runTask(setUpTrayAndWindow(channels));
    ASSERT_TRUE(trayReady());
    const qsizetype before = host.calls->size();
    trayUnreadMarker().set(true);
    // Read without waiting: raising the process-wide marker must reach the host within the call to
    // set.
    EXPECT_EQ(host.calls->mid(before),
              QStringList{QStringLiteral("tray setIcon assets/tray/tray_unread.svg")});
    runTask(showMainWindow(channels));
    EXPECT_EQ(host.calls->last(), QStringLiteral("window show"));
}

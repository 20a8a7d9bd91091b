#include "host/plugins/notifications_plugin.h"

#include "app/platform/incoming_requests.h"
#include "app/platform/toasts.h"
#include "app/testing/run_task.h"
#include "host/linux/notification_server_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <optional>

#include <chrono>

using namespace kiveta;
using kiveta::testing::NotificationServerStandIn;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 400ms;

QVariantMap notification(const QString &payload)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("title"), QStringLiteral("Title"));
    fields.insert(QStringLiteral("body"), QString());
    fields.insert(QStringLiteral("actionLabel"), QStringLiteral("Open"));
    fields.insert(QStringLiteral("payload"), payload);
    return fields;
}

// A round trip to the service after it sent a signal: the signal is then queued on this thread.
void settle()
{
    QDBusMessage probe = QDBusMessage::createMethodCall(
        NotificationServerStandIn::service(), NotificationServerStandIn::path(),
        NotificationServerStandIn::service(), QStringLiteral("GetCapabilities"));
    // BlockWithGui keeps events running during the wait, which a plain blocking call would not.
    // The processEvents() after it delivers what was queued by then.
    QDBusConnection::sessionBus().call(probe, QDBus::BlockWithGui);
    QCoreApplication::processEvents();
}

class NotificationsPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "tests run inside a session bus";
        host::registerNotificationsPlugin(engine.registrar(QStringLiteral("notifications")),
                                          QDBusConnection::sessionBus(), kTimeout);
        engine.channels().setHandler(
            engine::applicationChannel(channel),
            [this](QString method, QVariant payload) -> QCoro::Task<QVariant> {
                // Any other method is answered with an empty value and leaves no trace in taps.
                if (method == QStringLiteral("tapped"))
                    taps.append(payload.toString());
                co_return QVariant();
            });
    }

    QCoro::Task<QVariant> show(const QString &payload)
    {
        return engine.channels().invokeMethod(channel, QStringLiteral("show"),
                                              notification(payload));
    }

    engine::Engine engine{QDir::tempPath()};
    const QString channel = QString::fromLatin1(host::kNotificationChannel);
    QStringList taps;
};

} // namespace

TEST_F(NotificationsPluginTest, ShowsOneNotificationAtATimeAndAClickHandsBackItsPayload)
{
    NotificationServerStandIn server;
    ASSERT_TRUE(server.start()) << "the notification service's name is taken on the tests' bus";
    const uint first = runTask(show(QStringLiteral("chat-1"))).toUInt();
    const uint second = runTask(show(QStringLiteral("chat-2"))).toUInt();
    ASSERT_EQ(server.calls.size(), 2);
    // Refers into the list of calls, so it is read before another show can add to that list and
    // move its elements.
    const NotificationServerStandIn::Call &call = server.calls.first();
    EXPECT_EQ(call.appName, QStringLiteral("Kiveta"));
    EXPECT_EQ(call.summary, QStringLiteral("Title"));
    EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")), QStringLiteral("kiveta"));
    // The plugin's side remembers the id of the notification on screen and sends it as replacesId;
    // the service then keeps that id, which is why both shows return the same number.
    EXPECT_EQ(server.calls.last().replacesId, first) << "the second replaces the first";
    EXPECT_EQ(second, first);

    // A foreign action and an unknown id go first. Clicks arrive in order, so once the third has
    // been counted the other two have been handled as well, and taps would show them. The payload
    // is that of the latest show, although the id is shared with the first.
    server.click(second, QStringLiteral("other"));
    server.click(second + 100);
    server.click(second);
    EXPECT_TRUE(waitUntil([&] { return !taps.isEmpty(); }));
    EXPECT_EQ(taps, QStringList{QStringLiteral("chat-2")}) << "only its own default action";

    server.close(second);
    // Without this wait the next show could run before the close signal is handled and would still
    // ask to replace the closed notification.
    settle();
    runTask(show(QStringLiteral("chat-3")));
    EXPECT_EQ(server.calls.last().replacesId, 0u) << "a closed notification is not replaced";
    // The closed id is clicked first, so if it still counted it would take the second place in
    // taps ahead of "chat-3".
    server.click(second);
    server.click(server.ids.last());
    EXPECT_TRUE(waitUntil([&] { return taps.size() == 2; }));
    EXPECT_EQ(taps.last(), QStringLiteral("chat-3"));
}

TEST_F(NotificationsPluginTest, AMissingSlowOrSilentServiceNeverHoldsUpTheProgram)
{
    struct Case
    {
        const char *name;
        bool present;
        NotificationServerStandIn::Answer answer;
        std::chrono::milliseconds lateBy;
        bool shown;
    };
    // With a time-out of 400 ms, an answer after 3 * 400 = 1200 ms comes too late and the call
    // must fail, while one after 400 / 4 = 100 ms must still succeed.
    const Case cases[] = {
        {"no service", false, NotificationServerStandIn::Answer::now, 0ms, false},
        {"never answers", true, NotificationServerStandIn::Answer::never, 0ms, false},
        {"answers after the time-out", true, NotificationServerStandIn::Answer::late, 3 * kTimeout,
         false},
        {"answers late within the time-out", true, NotificationServerStandIn::Answer::late,
         kTimeout / 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the count of calls at the end covers that case alone. The
        // engine and its plugin stay the same throughout.
        std::optional<NotificationServerStandIn> server;
        if (c.present) {
            server.emplace();
            ASSERT_TRUE(server->start());
            server->answer = c.answer;
            server->lateBy = c.lateBy;
        }
        QCoro::Task<QVariant> pending = show(QStringLiteral("chat-1"));
        // Without a service the bus may refuse at once; a present one is never waited for.
        if (c.present) {
            EXPECT_FALSE(pending.isReady()) << "the call is not waited for on the UI thread";
        }
        // The UI thread goes on while the call waits.
        bool ticked = false;
        QTimer::singleShot(10ms, [&] { ticked = true; });
        if (c.shown) {
            EXPECT_GT(runTask(std::move(pending), 5 * kTimeout).toUInt(), 0u);
        } else {
            EXPECT_THROW(runTask(std::move(pending), 5 * kTimeout), std::runtime_error);
        }
        // The shortest wait with a service present is 100 ms, well beyond the timer's 10 ms.
        // Without a service the call may fail before the timer is due, so nothing is asked of it
        // then.
        EXPECT_TRUE(!c.present || ticked) << "the UI thread went on meanwhile";
        if (server) {
            EXPECT_EQ(server->calls.size(), 1);
        }
    }
}

TEST_F(NotificationsPluginTest, ANewMessageNotificationCarriesNoSenderOrTextAndItsClickOpensTheChat)
{
    NotificationServerStandIn server;
    ASSERT_TRUE(server.start());
    Toasts toasts(engine.channels());
    bool windowActive = false;
    IncomingRequests requests(engine.channels(), toasts, [&] { return windowActive; });
    runTask(requests.start());
    QObject home;
    QStringList opened;
    // The first of the three callbacks receives the chat's id; the other two are left empty.
    requests.attach(&home, {[&](const QString &chat) { opened.append(chat); }, {}, {}});

    const QString chat = QStringLiteral("c0a80001-0000-4000-8000-000000000001");
    runTask(requests.notifyNewMessage(chat, false, false));
    ASSERT_EQ(server.calls.size(), 1);
    const NotificationServerStandIn::Call &call = server.calls.first();
    EXPECT_EQ(call.summary, QStringLiteral("Новое сообщение"));
    EXPECT_EQ(call.body, QString());
    // The list alternates key and label, so index 1 is the label of the first action. value()
    // gives an empty string if the list is shorter, and the check fails without a crash.
    EXPECT_EQ(call.actions.value(1), QStringLiteral("Открыть чат")) << "the click has a name";
    const QString everything =
        call.appName + call.summary + call.body + call.actions.join(' ') + call.icon;
    EXPECT_FALSE(everything.contains(chat)) << "the chat id stays inside the program";

    runTask(requests.notifyNewMessage(chat, true, false));
    // The lambda given to IncomingRequests holds this variable by reference, so changing it here
    // is how the test moves the window to the front and back.
    windowActive = true;
    runTask(requests.notifyNewMessage(chat, false, false));
    EXPECT_EQ(server.calls.size(), 1) << "muted, then in the foreground: no notification";

    // The suppressed messages must not have disturbed the notification still on screen: its click
    // opens the chat even after them.
    server.click(server.ids.first());
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{chat});

    server.answer = NotificationServerStandIn::Answer::never;
    windowActive = false;
    QCoro::Task<void> silent = requests.notifyNewMessage(chat, false, false);
    EXPECT_FALSE(silent.isReady());
    // The plugin's "show" throws when the service stays silent, as the cases above require.
    // notifyNewMessage has to absorb that, so a lost notification does not become an error for its
    // caller.
    EXPECT_NO_THROW(runTask(std::move(silent), 5 * kTimeout)) << "dropped after the time-out";
}

/*
 * Drives IncomingRequests through a real Toasts and real method channels, with only the host
 * replaced by FakeHost. A test puts answers in the host's table, runs start or notifyNewMessage to
 * its end, or sends what a host plugin would send, and then looks at three places: the calls the
 * host recorded, the values still pending, and what Opened collected. The attached QObject stands
 * for the home screen, so its lifetime decides whether a request is delivered or waits.
 */
#include "app/platform/incoming_requests.h"

#include "app/core/tray_unread_marker.h"
#include "app/platform/toasts.h"
#include "app/testing/run_task.h"
#include "engine/method_channel.h"

#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Contains lower-case letters, so its upper-case form is a different string and a changed case
// would show in the comparison.
const QString kPerson = QStringLiteral("0f8e2a4c-1b3d-4e5f-a6b7-c8d9e0f1a2b3");

QString link(const QString &userId)
{
    return QStringLiteral("kiveta://user/") + userId;
}

struct HostCall
{
    QString channel;
    QString method;
    QVariant arguments;
};

// The host's side of the channels: records every call and answers from a table; a method
// without an answer is one the host does not have.
class FakeHost
{
public:
    explicit FakeHost(engine::MethodChannels &channels)
        : m_channels(channels)
    {}

    // The handler is installed once for a channel and looks the reply up at call time. A second
    // method on the same channel, or an answer given after the handler was installed, therefore
    // only needs the table entry. The handler keeps a pointer to this host, so the host has to
    // stay where it is while the channels are used.
    void answer(const QString &channel, const QString &method, QVariant reply)
    {
        m_answers[channel + QLatin1Char(' ') + method] = std::move(reply);
        if (m_channels.hasHandler(channel))
            return;
        m_channels.setHandler(
            channel, [this, channel](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                calls.push_back({channel, method, arguments});
                const QString key = channel + QLatin1Char(' ') + method;
                // The call is already recorded here, so callsOf counts failed calls too. Each
                // entry in the list fails one call and is then used up; the next call of that
                // method gets its answer from the table.
                if (failing.contains(key)) {
                    failing.removeOne(key);
                    throw std::runtime_error("the host failed");
                }
                if (!m_answers.contains(key))
                    throw engine::MissingPluginException(channel, method);
                co_return m_answers.value(key);
            });
    }

    // Matches the method on every channel. The notification and window channels both have a
    // "show", so a test that must tell them apart also checks the channel of the call it finds.
    QList<HostCall> callsOf(const QString &method) const
    {
        QList<HostCall> found;
        for (const HostCall &call : calls) {
            if (call.method == method)
                found.append(call);
        }
        return found;
    }

    // Sends what the host's plugin sends to the application's side of a channel.
    void send(const QString &channel, const QString &method, QVariant arguments)
    {
        // Runs until the application's handler has finished, so a test can check what the handler
        // did itself right afterwards.
        runTask(m_channels.invokeMethod(engine::applicationChannel(channel), method, arguments));
    }

    QList<HostCall> calls;
    QStringList failing;

private:
    engine::MethodChannels &m_channels;
    QHash<QString, QVariant> m_answers;
};

struct Opened
{
    QStringList chats;
    QStringList people;
    QList<SharedFiles> files;

    // The handlers write into this object through its address, so it must outlive every request
    // that can still be delivered to them.
    OpenHandlers handlers()
    {
        return {[this](const QString &id) { chats.append(id); },
                [this](const QString &id) { people.append(id); },
                [this](const SharedFiles &shared) { files.append(shared); }};
    }
};

// The order of the members matters: the host, the toasts and the requests each take a reference to
// the channels, so the channels are built first and destroyed last.
class IncomingRequestsTest : public ::testing::Test
{
protected:
    IncomingRequestsTest()
    {
        // Toasts ignores the values of these two replies; what counts is that the call returns
        // without an exception.
        host.answer(QString::fromLatin1(kNotificationChannel), QStringLiteral("initialize"), true);
        host.answer(QString::fromLatin1(kNotificationChannel), QStringLiteral("show"), 7);
        host.answer(QStringLiteral("kiveta/window"), QStringLiteral("show"), true);
    }

    engine::MethodChannels channels;
    FakeHost host{channels};
    Toasts toasts{channels};
    bool windowActive = false;
    // Reads the flag at the time of the call, so a test can change windowActive between two
    // messages.
    IncomingRequests requests{channels, toasts, [this] { return windowActive; }};
    Opened opened;
};

} // namespace

TEST_F(IncomingRequestsTest, ALinkFromTheStartWaitsForTheHomeScreenAndLaterLinksGoStraightThere)
{
    const QString later = kPerson.toUpper();
    // Two links wait at the host. The chat link is dropped, and the person's link becomes pending
    // as the bare user id, without its prefix.
    host.answer(QString::fromLatin1(kDeepLinkChannel), QStringLiteral("take"),
                QStringList{QStringLiteral("kiveta://chat/") + kPerson, link(kPerson)});
    runTask(requests.start());
    EXPECT_EQ(requests.pendingUserLink(), kPerson);

    auto home = std::make_unique<QObject>();
    requests.attach(home.get(), opened.handlers());
    EXPECT_EQ(opened.people, QStringList{kPerson});
    EXPECT_FALSE(requests.pendingUserLink()) << "used once";

    const QString links = QString::fromLatin1(kDeepLinkChannel);
    // The upper-case id is accepted and passed on as written. The next link has "/x" after a valid
    // id and is refused as a whole, not cut down to the id.
    host.send(links, QStringLiteral("link"), link(later));
    host.send(links, QStringLiteral("link"), link(kPerson) + QStringLiteral("/x"));
    EXPECT_EQ(opened.people, (QStringList{kPerson, later})) << "the refused link opens nothing";

    // Destroying the context is all it takes to detach: the requests hold it in a QPointer, which
    // becomes null, and the next link waits as pending again.
    home.reset();
    host.send(links, QStringLiteral("link"), link(kPerson));
    EXPECT_EQ(opened.people.size(), 2) << "a closed home screen receives nothing";
    EXPECT_EQ(requests.pendingUserLink(), kPerson);
}

TEST_F(IncomingRequestsTest, ANewMessageNotifiesOnlyWhenNobodySeesItAndTheClickOpensItsChat)
{
    struct Case
    {
        bool muted;
        bool open;
        bool windowActive;
        bool notified;
    };
    // The first row has no reason to stay quiet and is the one that notifies. The next three set
    // one condition each, which shows that each is enough alone, and the last sets all three.
    const Case cases[] = {
        {false, false, false, true}, {true, false, false, false}, {false, true, false, false},
        {false, false, true, false}, {true, true, true, false},
    };
    const QString chat = QStringLiteral("chat-1");
    for (const Case &c : cases) {
        host.calls.clear();
        // Cleared for every row, or the marker raised by the first row would still be up in the
        // quiet ones.
        trayUnreadMarker().set(false);
        windowActive = c.windowActive;
        runTask(requests.notifyNewMessage(chat, c.muted, c.open));
        EXPECT_EQ(host.callsOf(QStringLiteral("show")).size(), c.notified ? 1 : 0)
            << c.muted << c.open << c.windowActive;
        EXPECT_EQ(trayUnreadMarker().value(), c.notified) << "the marker goes with the notification";
    }
    trayUnreadMarker().set(false);
    host.calls.clear();
    windowActive = false;
    runTask(requests.notifyNewMessage(chat, false, false));
    const QVariantMap shown = host.callsOf(QStringLiteral("show")).value(0).arguments.toMap();
    EXPECT_EQ(shown.value(QStringLiteral("title")), Toasts::newMessageTitle());
    EXPECT_EQ(shown.value(QStringLiteral("body")), QString()) << "no text of the message";
    EXPECT_EQ(shown.value(QStringLiteral("actionLabel")), Toasts::openChatLabel());
    EXPECT_EQ(shown.value(QStringLiteral("payload")), chat);
    // Title, body, action label and payload make four, so a further field, whatever its name,
    // fails here.
    EXPECT_EQ(shown.size(), 4) << "nothing names the sender";

    // Toasts drops a click while it has no tap handler, so the requests are started before the
    // click is sent.
    runTask(requests.start());
    host.calls.clear();
    const QString notifications = QString::fromLatin1(kNotificationChannel);
    host.send(notifications, QStringLiteral("tapped"), chat);
    EXPECT_EQ(requests.pendingChat(), chat) << "waits for the home screen";
    // The window call may still be on its way when the click has been handled, hence the wait. The
    // calls were cleared above, so the first "show" belongs to the click.
    EXPECT_TRUE(kiveta::testing::waitUntil(
        [&] { return !host.callsOf(QStringLiteral("show")).isEmpty(); }));
    EXPECT_EQ(host.callsOf(QStringLiteral("show")).first().channel, QStringLiteral("kiveta/window"))
        << "the click brings the window forward";
    QObject home;
    requests.attach(&home, opened.handlers());
    EXPECT_EQ(opened.chats, QStringList{chat});
    host.send(notifications, QStringLiteral("tapped"), QString());
    EXPECT_EQ(opened.chats, QStringList{chat}) << "an empty payload opens nothing";
}

TEST_F(IncomingRequestsTest, AFailedSetUpOfTheServiceDropsTheNotificationAndIsTriedAgain)
{
    const QString notifications = QString::fromLatin1(kNotificationChannel);
    // Has the form of FakeHost's keys: channel, one space, method.
    host.failing.append(notifications + QStringLiteral(" initialize"));
    const QString chat = QStringLiteral("chat-2");
    runTask(requests.notifyNewMessage(chat, false, false));
    EXPECT_TRUE(host.callsOf(QStringLiteral("show")).isEmpty());
    runTask(requests.notifyNewMessage(chat, false, false));
    runTask(requests.notifyNewMessage(chat, false, false));
    // The first message makes the failing set-up call, the second the one that works, and the
    // third finds the service ready: two calls of "initialize". Only the last two messages get as
    // far as "show".
    EXPECT_EQ(host.callsOf(QStringLiteral("initialize")).size(), 2) << "set up once it worked";
    EXPECT_EQ(host.callsOf(QStringLiteral("show")).size(), 2);
    host.failing.append(notifications + QStringLiteral(" show"));
    EXPECT_NO_THROW(runTask(requests.notifyNewMessage(chat, false, false)));
}

TEST_F(IncomingRequestsTest, TheNotificationThatStartedTheProgramAndSharedFilesOpenOnceHomeIsShown)
{
    QVariantMap launch;
    launch.insert(QStringLiteral("payload"), QStringLiteral("chat-9"));
    host.answer(QString::fromLatin1(kNotificationChannel), QStringLiteral("launchDetails"), launch);
    QVariantMap files;
    files.insert(QStringLiteral("paths"), QStringList{QStringLiteral("/p/a.jpg")});
    host.answer(QString::fromLatin1(kShareChannel), QStringLiteral("take"), files);
    runTask(requests.start());
    EXPECT_EQ(requests.pendingChat(), QStringLiteral("chat-9"));

    QObject home;
    requests.attach(&home, opened.handlers());
    EXPECT_EQ(opened.chats, QStringList{QStringLiteral("chat-9")});
    ASSERT_EQ(opened.files.size(), 1);
    // The host's map has no "offered", so the count falls back to the number of paths, 1.
    EXPECT_EQ(opened.files.first(), (SharedFiles{{QStringLiteral("/p/a.jpg")}, 1}));

    QVariantMap none;
    none.insert(QStringLiteral("paths"), QStringList());
    host.send(QString::fromLatin1(kShareChannel), QStringLiteral("shared"), none);
    EXPECT_EQ(opened.files.size(), 1) << "an empty share opens nothing";
}

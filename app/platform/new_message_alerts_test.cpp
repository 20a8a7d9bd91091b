/*
 * Runs NewMessageAlerts with real requests, toasts and preferences, so a message signal travels
 * the whole way to the host's notification channel. The tests emit that signal on a realtime
 * client that never connects and compare the chat ids that reach "show" with the state of the tray
 * marker.
 */
#include "app/platform/new_message_alerts.h"

#include "app/chats/islands/pinned_muted_store.h"
#include "app/core/preferences.h"
#include "app/core/secure_storage.h"
#include "app/core/tray_unread_marker.h"
#include "app/platform/incoming_requests.h"
#include "app/platform/toasts.h"
#include "app/server/realtime_client.h"
#include "app/server/session_store.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "engine/method_channel.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::waitUntil;

namespace {

MessageArrived arrived(const QString &chatId, bool silent = false)
{
    MessageArrived event;
    event.groupId = chatId;
    event.silent = silent;
    return event;
}

// The channels come before the toasts and requests that refer to them. The tray marker lives
// outside the fixture, so it is cleared before and after each test to keep one test's result out
// of the next.
class NewMessageAlertsTest : public ::testing::Test
{
protected:
    NewMessageAlertsTest()
    {
        trayUnreadMarker().set(false);
        // The host's notification service: set-up succeeds, each shown chat is recorded.
        channels.setHandler(
            QString::fromLatin1(kNotificationChannel),
            [this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                // Every method is answered with success, but only "show" leaves a trace, as the
                // payload, which is the chat id.
                if (method == QStringLiteral("show"))
                    shown.append(arguments.toMap().value(QStringLiteral("payload")).toString());
                co_return QVariant(true);
            });
    }
    ~NewMessageAlertsTest() override { trayUnreadMarker().set(false); }

    // Whatever the realtime connection announces from now on, given time to reach the service.
    void announce(std::initializer_list<MessageArrived> events)
    {
        for (const MessageArrived &event : events)
            emit realtime.messageArrived(event);
        // The alerts start their tasks without waiting for them, so the event loop has to run
        // before the result is read. A check that nothing was shown has no event to wait for and
        // relies on this pause.
        QTest::qWait(50);
    }

    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    SessionStore store{SecureStorage(), preferences};
    // Never connects: no session is signed in.
    RealtimeClient realtime{store, QUrl(QStringLiteral("http://127.0.0.1:9/api"))};
    engine::MethodChannels channels;
    Toasts toasts{channels};
    bool windowActive = false;
    IncomingRequests requests{channels, toasts, [this] { return windowActive; }};
    QStringList shown;
    const QString mutedChat = QStringLiteral("muted");
    std::optional<QString> openChat = QStringLiteral("open");
};

} // namespace

TEST_F(NewMessageAlertsTest, OnlyANewMessageInAChatNobodyLooksAtNotifiesAndRaisesTheMarker)
{
    kiveta::testing::runTask(PinnedMutedStore(preferences).setMuted({mutedChat}, true));
    // Reads openChat afresh for each message, so the reset further down takes effect without new
    // alerts.
    NewMessageAlerts alerts(realtime, requests, preferences, [this] { return openChat; });

    announce({arrived(mutedChat), arrived(QStringLiteral("open")),
              arrived(QStringLiteral("other"), true)});
    EXPECT_TRUE(shown.isEmpty()) << "muted, open on screen, or sent silently";
    EXPECT_FALSE(trayUnreadMarker().value());

    // The open chat is announced along with the other one, so the exact list also proves that it
    // was left out.
    announce({arrived(QStringLiteral("other")), arrived(QStringLiteral("open"))});
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("other")});
    EXPECT_TRUE(trayUnreadMarker().value());

    // The open chat closed: its next message is one nobody sees either.
    openChat.reset();
    announce({arrived(QStringLiteral("open"))});
    EXPECT_EQ(shown, (QStringList{QStringLiteral("other"), QStringLiteral("open")}));

    windowActive = true;
    announce({arrived(QStringLiteral("third"))});
    EXPECT_EQ(shown.size(), 2) << "the window in the foreground shows it already";
}

TEST_F(NewMessageAlertsTest, NothingIsNotifiedOnceTheHomeScreenIsGone)
{
    // Without an openChat callback no chat counts as open.
    auto alerts = std::make_unique<NewMessageAlerts>(realtime, requests, preferences);
    announce({arrived(QStringLiteral("a"))});
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    // The client, requests and toasts all live on, so only the end of the alerts can keep "b" from
    // being shown.
    alerts.reset();
    announce({arrived(QStringLiteral("b"))});
    EXPECT_EQ(shown, QStringList{QStringLiteral("a")});
}

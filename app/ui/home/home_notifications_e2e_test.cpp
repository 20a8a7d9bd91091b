// New-message notifications of a computer signed in to the local backend, as the program wires
// them beside the home state: a message another account writes is notified once; a message of
// this computer's own, one in a muted chat and one sent silently are not.

#include "app/chats/islands/pinned_muted_store.h"
#include "app/core/tray_unread_marker.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/platform/incoming_requests.h"
#include "app/platform/new_message_alerts.h"
#include "app/platform/toasts.h"
#include "app/session/session_e2e_test_support.h"
#include "engine/method_channel.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

MessagePayload text(const QString &body)
{
    MessagePayload payload;
    payload.text = body;
    return payload;
}

// Looks for an exact body among the messages the engine gives for the group. It lets a test learn
// that a message has arrived when no notification is expected to tell it so.
bool holds(SyncEngine &sync, const QString &groupId, const QString &body)
{
    for (const Message &message : runTask(sync.messagesOf(groupId)))
        if (message.payload.text == body)
            return true;
    return false;
}

} // namespace

TEST(HomeNotificationsE2eTest, OnlyAnotherPersonsMessageInAChatThatIsNotMutedIsNotified)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    const SessionBundlePtr bundle = computer.awaitPostStart();
    HomeChats &chats = computer.home().chats();
    ASSERT_TRUE(waitUntil([&] { return chats.state().groups.has_value(); }, 30s));

    engine::MethodChannels channels;
    QStringList shown;
    // Stands in for the platform's side of the notification channel: the payload of each "show"
    // call is recorded, and other methods are answered with true but leave no trace. The checks
    // below compare that payload with the group's id.
    channels.setHandler(QString::fromLatin1(kNotificationChannel),
                        [&shown](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                            if (method == QStringLiteral("show"))
                                shown.append(
                                    arguments.toMap().value(QStringLiteral("payload")).toString());
                            co_return QVariant(true);
                        });
    Toasts toasts(channels);
    IncomingRequests requests(channels, toasts, [] { return false; });
    // The marker is reached through a free function and not owned by this test, so it is cleared
    // first; the true value checked later then comes from the message written here.
    trayUnreadMarker().set(false);
    NewMessageAlerts alerts(
        computer.realtime, requests, computer.preferences, [&chats] { return chats.openChatId(); },
        &computer.home());

    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    // Messages start only once this computer lists the new group, since the silent message and the
    // counts below refer to it by id.
    ASSERT_TRUE(waitUntil(
        [&] { return chats.state().groups && findById(*chats.state().groups, trip.id); }, 30s));
    AccountMessageStore borisStore = messageStoreOf(boris.device());
    SyncEngine borisSync(syncEngineSetupOf(boris.device(), borisStore));
    const auto borisWrites = [&](const QString &body) {
        runTask(borisSync.send(runTask(groupOf(boris.device().client(), trip.id)), text(body)));
    };

    // This arrival is emitted straight on the realtime object, with no message written by Boris,
    // so it tests the silent flag alone.
    MessageArrived silent;
    silent.groupId = trip.id;
    silent.silent = true;
    emit computer.realtime.messageArrived(silent);
    // Nothing signals that a notification was left out, so the event loop runs for a moment before
    // the empty list is checked.
    QTest::qWait(100);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(chats.state().newMessageCounts.value(trip.id), 0) << "a silent message is not new";

    borisWrites(QStringLiteral("Выходим в семь"));
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 30s));
    EXPECT_EQ(shown, QStringList{trip.id});
    EXPECT_TRUE(trayUnreadMarker().value());

    // This computer writes: the backend announces it to the others only.
    const GroupRecord current = runTask(groupOf(computer.api, trip.id));
    // The own message goes first and Boris's second. Waiting for two entries and then a little
    // longer would show a third if the own message had been notified as well.
    runTask(bundle->syncEngine->send(current, text(QStringLiteral("Иду"))));
    borisWrites(QStringLiteral("Жду у входа"));
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= 2; }, 30s));
    QTest::qWait(200);
    EXPECT_EQ(shown, (QStringList{trip.id, trip.id}));

    runTask(PinnedMutedStore(computer.preferences).setMuted({trip.id}, true));
    borisWrites(QStringLiteral("Опаздываю"));
    // The wait is on the stored message and not on the notifications: without it the unchanged
    // count of two could just mean that the message had not come yet.
    ASSERT_TRUE(waitUntil(
        [&] { return holds(*bundle->syncEngine, trip.id, QStringLiteral("Опаздываю")); }, 30s))
        << "the muted chat's message arrived";
    QTest::qWait(200);
    EXPECT_EQ(shown.size(), 2);
    // Leaves the shared marker clear for whatever runs next in the same process.
    trayUnreadMarker().set(false);
}

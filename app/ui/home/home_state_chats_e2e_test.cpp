// The home state's chat list on a computer signed in to the local backend, driven by the
// realtime events another account's changes send: an invitation refreshes the list, a new
// message is counted and fetched, and a removal marks the group gone before the list drops it;
// the layout follows this account's other device both ways, and invitations a refresh cannot
// take up show in the banner. What the computer keeps shows before the first refresh, and the
// window's return to the front and a new start bring the list up to date.

#include "app/bridge/core_functions.h"
#include "app/chats/contacts/contact_names_controller.h"
#include "app/chats/contacts/contact_names_store.h"
#include "app/chats/layout/layout_sync_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/secure_key_slot.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/session_e2e_test_support.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_view.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

// False also while the state has no list yet, so a wait for !listed proves a removal only once the
// group has been seen in the list.
bool listed(const HomeChats &chats, const QString &groupId)
{
    const std::optional<QList<GroupRecord>> &groups = chats.state().groups;
    return groups && findById(*groups, groupId).has_value();
}

// Asks the engine anew on each call, so it can serve as a wait condition. The text must match
// exactly, and a text used twice in one group would not tell the two messages apart.
bool holds(SyncEngine &sync, const QString &groupId, const QString &text)
{
    for (const Message &message : runTask(sync.messagesOf(groupId)))
        if (message.payload.text == text)
            return true;
    return false;
}

// The condition never holds, so the wait runs its full time. It fits where there is no state to
// wait for: work that may change nothing, or a list that must stay as it is.
void pause(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

} // namespace

TEST(HomeStateChatsE2eTest, TheLayoutFollowsTheOtherDeviceOfTheAccountBothWays)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    // The account's archive key, as signing in with the password leaves it.
    const QByteArray archiveKey = runTask(newArchiveKey());
    // Written before the home screen is shown, so the key is already in place when the session
    // starts. The phone below gets the same bytes, which lets the two devices merge one layout.
    runTask(SecureKeySlot(account.session.userId, QStringLiteral("archive_master"),
                          computer.storage)
                .write(archiveKey));
    computer.showHome();
    computer.awaitPostStart();
    HomeState &home = computer.home();
    ASSERT_TRUE(waitUntil([&] { return home.chats().state().groups.has_value(); }, 30s));
    // The merge that ends the first refresh has run by now.
    pause(1s);
    LayoutDevice phone(backend, backend.signIn(account), archiveKey);

    // A pin here reaches the server without any refresh: the edit started a merge.
    const std::optional<qint64> before = home.stores()->layout.lastVersion();
    // The version is read before the edit. Read afterwards, it could already be the merged one,
    // and the wait for a change would run out. Comparing with != also covers a first version
    // appearing where there was none.
    runTask(home.stores()->pinnedMuted.togglePinned(QStringLiteral("c1")));
    ASSERT_TRUE(waitUntil([&] { return home.stores()->layout.lastVersion() != before; }, 10s));
    phone.sync();
    EXPECT_TRUE(phone.pinned.load().pinned.contains(QStringLiteral("c1")));

    // The phone's pin is written past its store, so no edit here can start a merge: only the
    // announcement of the phone's new layout version can.
    runTask(phone.preferences().setStringList(QStringLiteral("pinned_chats"),
                                              {QStringLiteral("c1"), QStringLiteral("c2")}));
    // The stored list was replaced as a whole, so it names c1 again beside c2. Without c1 this
    // sync would carry an unpin as well as the new pin.
    phone.sync();
    // Two waits, because the pins live in two places: the merge first writes the store, and the
    // chat list then loads its own copy from it. The first wait passing does not mean the second
    // would.
    EXPECT_TRUE(waitUntil(
        [&] {
            return home.stores()->pinnedMuted.load().pinned.contains(QStringLiteral("c2"));
        },
        10s))
        << "the announced version started a merge here";
    EXPECT_TRUE(waitUntil(
        [&] { return home.chats().state().pinnedMuted.pinned.contains(QStringLiteral("c2")); },
        10s))
        << "the merge that changed the pins reloads the list's";
    // Equal versions at the end: after taking in the phone's pins, this computer has not moved on
    // to a layout version the phone does not know.
    EXPECT_EQ(home.stores()->layout.lastVersion(), phone.engine.lastVersion());
}

TEST(HomeStateChatsE2eTest, RealtimeEventsKeepTheChatListCurrent)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    const SessionBundlePtr bundle = computer.awaitPostStart();
    HomeChats &chats = computer.home().chats();
    ASSERT_TRUE(waitUntil([&] { return chats.state().groups.has_value(); }, 30s))
        << "the home state refreshes its chat list at the start";

    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    ASSERT_TRUE(waitUntil([&] { return listed(chats, trip.id); }, 30s))
        << "the invitation refreshed the list, which joined the group first";

    // Declared before the engine set up over it, so it is destroyed after that engine.
    AccountMessageStore borisStore = messageStoreOf(boris.device());
    SyncEngine borisSync(syncEngineSetupOf(boris.device(), borisStore));
    MessagePayload payload;
    payload.text = QStringLiteral("Выходим в семь");
    // The group is read again by its id for each send, so the message goes out from the group's
    // present record and not from the one returned at its creation.
    runTask(borisSync.send(runTask(groupOf(boris.device().client(), trip.id)), payload));
    ASSERT_TRUE(waitUntil([&] { return chats.state().newMessageCounts.value(trip.id) == 1; }, 30s));
    EXPECT_TRUE(chats.state().activityTimes.contains(trip.id));
    // Counting and fetching are separate steps for one event, so the count reaching 1 does not yet
    // mean the message is stored here.
    EXPECT_TRUE(waitUntil([&] { return holds(*bundle->syncEngine, trip.id, payload.text); }, 30s))
        << "the new message started the group's fetch";
    // The listed record says 0 and the local count says 1, and the answer is 1: messages counted
    // since the last refresh are not hidden by an older server count. The value() call relies on
    // the group having been listed above.
    EXPECT_EQ(chats.unreadCount(findById(*chats.state().groups, trip.id).value()), 1)
        << "the server's count in the listed group is still 0";

    // Set before the second message is sent. If the event arrived first, the chat would count as
    // not open and its count would go from 1 to 2.
    chats.setOpenChatId(trip.id);
    MessagePayload next;
    next.text = QStringLiteral("Встречаемся у моста");
    runTask(borisSync.send(runTask(groupOf(boris.device().client(), trip.id)), next));
    EXPECT_TRUE(waitUntil(
        [&] { return chats.state().lastMessages.value(trip.id).payload.text == next.text; }, 30s))
        << "the open chat was fetched and its row refreshed";
    // Checked only after the row shows the second message, so its event has been handled by now.
    // The 1 is left from the first message: marking the chat open does not clear it by itself.
    EXPECT_EQ(chats.state().newMessageCounts.value(trip.id), 1) << "the open chat counts nothing";
    chats.setOpenChatId(std::nullopt);

    const GroupRecord current = runTask(groupOf(boris.device().client(), trip.id));
    QList<MemberRecord> computerLeaves;
    // Takes each member record of the account, not just the first one found, so that no leaf of it
    // stays in the group.
    for (const MemberRecord &member : current.members)
        if (member.userId == account.session.userId)
            computerLeaves.append(member);
    ASSERT_FALSE(computerLeaves.isEmpty());
    ASSERT_TRUE(runTask(boris.device().engine().removeLeaves(current, computerLeaves)));
    ASSERT_TRUE(waitUntil([&] { return !listed(chats, trip.id); }, 30s))
        << "the removal refreshed the list";
    // Needs no wait of its own: a removal marks the group gone before it starts the refresh that
    // has just dropped the chat from the list.
    EXPECT_TRUE(bundle->syncEngine->goneGroups().contains(trip.id));
    EXPECT_TRUE(chats.closedChatIds().contains(trip.id));
}

TEST(HomeStateChatsE2eTest, InvitationsARefreshCannotTakeUpShowInTheBanner)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    const SessionBundlePtr bundle = computer.awaitPostStart();
    HomeChats &chats = computer.home().chats();
    ASSERT_TRUE(waitUntil([&] { return chats.state().groups.has_value(); }, 30s));
    // The banner starts out empty, so a count of 1 below can only come from the invitation made
    // here.
    ASSERT_EQ(computer.home().status().inviteFailures(), FailureBanner());

    // Boris's welcome names a group other than the one the server relays it for.
    TestPerson boris(backend);
    MlsClient &mls = boris.device().mls();
    const QByteArray mlsGroupId = runTask(mls.createGroup());
    const auto packages = runTask(boris.device().engine().claimPeerPackages(account.session.userId));
    // The welcome is built for mlsGroupId, while the body below registers a random id with the
    // server. That difference is what keeps this computer from joining.
    const NewMembersCommit commit =
        runTask(mls.commitAdd(mlsGroupId, toNativeKeyPackages(packages), {}));
    NewGroup body;
    body.mlsGroupId = randomKey();
    body.epoch = qint64(commit.epoch);
    body.commit = commit.commit;
    body.welcomes = {{bundle->device.id, commit.welcome}};
    runTask(GroupsApi(boris.device().client()).createGroup(body));

    // Called directly, so the check does not hang on when the event arrives. The refresh still
    // answers true: an invitation that cannot be taken up goes to the banner and does not fail the
    // whole refresh.
    ASSERT_TRUE(runTask(chats.refreshChatList()));
    const FailureBanner banner = computer.home().status().inviteFailures();
    EXPECT_EQ(banner.count, 1);
    EXPECT_FALSE(banner.firstText.isEmpty());
}

TEST(HomeStateChatsE2eTest, WhatThisComputerKeepsShowsBeforeTheFirstRefresh)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    const QString user = account.session.userId;
    const QString chatId = QStringLiteral("kc1");
    ChatRecord known;
    known.id = chatId;
    known.title = QStringLiteral("Старый чат");
    // These stores are separate objects from the home state's own. The two sides meet only in the
    // computer's preferences and storage, so everything must be written before the home screen is
    // shown.
    runTask(KnownChatsStore(user, computer.preferences).merge({known}));
    runTask(PinnedMutedStore(computer.preferences).togglePinned(chatId));
    runTask(IslandStore(user, computer.preferences).addIsland(QStringLiteral("Работа"), std::nullopt));
    runTask(ReadCursorStore(user, computer.preferences).set(chatId, 4));
    runTask(ContactNamesStore(computer.preferences, user, computer.storage)
                .save(ContactNames().withName(QStringLiteral("u2"), QStringLiteral("Боря"), 1)));

    computer.showHome();
    HomeState &home = computer.home();
    // Before the event loop turns once: no start, let alone a refresh, has answered.
    const HomeChatsState &state = home.chats().state();
    EXPECT_FALSE(state.groups.has_value());
    ASSERT_EQ(state.knownChats.size(), 1);
    EXPECT_EQ(state.knownChats.first().title, known.title);
    EXPECT_TRUE(state.pinnedMuted.isPinned(chatId));
    ASSERT_EQ(state.islands.islands.size(), 1);
    EXPECT_EQ(state.islands.islands.first().title, QStringLiteral("Работа"));
    EXPECT_EQ(state.readCursors.value(chatId), 4);
    const auto *model = qobject_cast<const ChatListModel *>(computer.page().chatList().model());
    ASSERT_TRUE(model);
    EXPECT_TRUE(std::any_of(model->rows().begin(), model->rows().end(),
                            [&](const ChatListRow &row) { return row.title == known.title; }))
        << "the list shows the known chat before the session has a list";
    // The names are waited for, unlike the rest: they are not promised to be loaded by the time
    // the screen is shown.
    EXPECT_TRUE(waitUntil(
        [&] { return home.contactNames().aliasOf(QStringLiteral("u2")) == QStringLiteral("Боря"); },
        10s));
}

TEST(HomeStateChatsE2eTest, TheReturnToTheFrontAndANewStartBringTheListUpToDate)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    computer.awaitPostStart();
    HomeState &home = computer.home();
    HomeChats &chats = home.chats();
    ASSERT_TRUE(waitUntil([&] { return chats.state().groups.has_value(); }, 30s));

    // No event tells of the invitation.
    computer.realtime.disconnect();
    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    // Gives an event time to arrive if one were still coming, so the check after it shows that the
    // list really missed the invitation.
    pause(1s);
    ASSERT_FALSE(listed(chats, trip.id));
    // The window in front, behind another program's, and back.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    pause(1s);
    EXPECT_FALSE(listed(chats, trip.id)) << "only a return to the front refreshes";
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(waitUntil([&] { return listed(chats, trip.id); }, 30s))
        << "the window back in front refreshed the list";

    // Does nothing while a start is pending, so it relies on the first start having finished
    // above.
    home.refreshAccount();
    EXPECT_FALSE(chats.state().groups.has_value()) << "the list is the new start's own again";
    // The old list was dropped, so the group can only be found in one loaded anew. The longer
    // limit covers a whole start and the refresh that follows it.
    EXPECT_TRUE(waitUntil([&] { return listed(chats, trip.id); }, 60s))
        << "after the network start the list is refreshed";
}

// The signed-in session against the local backend: the network start and its steps, the quick
// start without the network and its catch-up, and every way a session ends, each checked on the
// files, preferences and secure-storage entries the account leaves on this computer.

#include "app/chats/drafts/draft_store.h"
#include "app/chats/layout/layout_peers.h"
#include "app/chats/layout/layout_sync_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/session/session_e2e_test_support.h"
#include "app/testing/accessible_tree.h"
#include "app/ui/widgets/snack_bar.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

// One start is read from four sides: the bundle it hands out, the list of steps, the timing log
// and the page the user sees.
TEST(SessionE2eTest, ASignedInStartRunsItsStepsInOrderEachTimedAndGoesOnPastARefusedOptionalStep)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    // Planted before the start, so the invites step meets a 409 on its request. That step is
    // optional: it must end as skipped while the others go on to done.
    backend.call("POST", QStringLiteral("/_test/faults"),
                 {{"path", "/groups/invites"}, {"method", "GET"}, {"status", 409}});

    HomePage &page = computer.showHome();
    // Waiting for the post-start matters here, because the list compared below includes steps such
    // as the outbox flush and the push token, which must have finished too.
    const SessionBundlePtr bundle = computer.awaitPostStart();
    EXPECT_FALSE(bundle->fromCache);
    EXPECT_EQ(bundle->device.kind, DeviceKind::desktop);
    ASSERT_TRUE(bundle->groupEngine && bundle->syncEngine && bundle->attachments && bundle->receipts);

    QStringList names;
    for (const SessionStep &step : computer.home().steps().steps()) {
        names << step.name;
        // The skipped step is held to this as well: being refused also takes time, and that time
        // must be recorded.
        EXPECT_GT(step.took.count(), 0) << step.name.toStdString();
        EXPECT_EQ(step.state, step.name == step::kInvites ? StepState::skipped : StepState::done)
            << step.name.toStdString() << " " << step.detail.toStdString();
    }
    // Comparing the whole list pins the set of steps as well as their order, so a step added,
    // dropped or moved has to be changed here too.
    EXPECT_EQ(names, (QStringList{step::kRegisterDevice, step::kRealtime, step::kInvites,
                                  step::kGroups, step::kOrphans, step::kHistory,
                                  step::kArchiveRestore, step::kLayoutMerge, step::kEngines,
                                  step::kFetchGroups,
                                  step::kFlushOutboxes, step::kArchiveCatchUp, step::kPush}));
    EXPECT_TRUE(optionalLines().contains(QStringLiteral("разбор приглашений: сервер ответил 409")));
    EXPECT_EQ(computer.home().status().inviteFailures(), FailureBanner())
        << "a refused step leaves the invite banner as it was";

    // The log is drained before it is read back, or the registration's record might not be in it
    // yet.
    runTask(TimingLog::drained());
    bool registrationTimed = false;
    for (const TimingRecord &record : TimingLog().readAll())
        registrationTimed |= record.what == RunPlace::step && record.step == step::kRegisterDevice;
    EXPECT_TRUE(registrationTimed) << "the device registration takes over 20 ms: it is in the ring";

    EXPECT_TRUE(page.text().contains(QStringLiteral("все службы аккаунта запущены")))
        << page.text().toStdString();
    EXPECT_TRUE(page.text().contains(step::kArchiveCatchUp + QStringLiteral(" — готово")));
    page.show();
    // Expects an empty list, so a control added to the page without an accessible name fails here
    // and is printed.
    EXPECT_EQ(unnamedControls(&page), std::vector<std::string>());
    EXPECT_TRUE(findAccessible(&page, QAccessible::Button, QStringLiteral("Настройки")))
        << "sign-out is in the settings section";
    EXPECT_EQ(computer.preferences.getString(QStringLiteral("device_id_") + account.session.userId),
              bundle->device.id);
}

// An online start fills the cache, then the server is stopped and a second start has to manage
// with what is left on this computer. Once the server is back the test asks for nothing: the
// change to a network session must come by itself.
TEST(SessionE2eTest, WithoutTheNetworkTheSessionComesUpFromTheCacheAndCatchesUpWhenTheServerReturns)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    // Only the id is kept. The bundle's temporary pointer is released at the end of this
    // statement, before the home is closed.
    const QString deviceId = computer.awaitPostStart()->device.id;
    computer.closeHome();

    backend.stop();
    computer.showHome();
    const SessionBundlePtr cached = runTask(computer.home().sessionReady());
    EXPECT_TRUE(cached->fromCache);
    // The account was never put in a group, so an empty list is the right cached content and not a
    // sign of a failed read.
    EXPECT_TRUE(cached->groups.isEmpty());
    EXPECT_EQ(cached->device.id, deviceId);
    EXPECT_EQ(cached->device.deviceName, QStringLiteral("Windows"));
    EXPECT_TRUE(computer.home().status().runningFromCache());
    EXPECT_TRUE(computer.page().text().contains(QStringLiteral("из кэша")));

    backend.start();
    // The long limit is needed because the client reconnects on its own schedule; the test only
    // watches for the change.
    ASSERT_TRUE(waitUntil([&] { return !computer.home().status().runningFromCache(); }, 60s))
        << "the realtime connection comes back and the network start runs";
    const SessionBundlePtr fresh = computer.awaitPostStart();
    EXPECT_FALSE(fresh->fromCache);
    EXPECT_EQ(fresh->device.id, deviceId);
}

// The counterpart of the cached start: this computer has no device record to fall back on, so the
// start must end as failed and not produce a session without a device.
TEST(SessionE2eTest, AStartWithoutTheNetworkOnAComputerThatNeverRegisteredFails)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    backend.stop();
    computer.showHome();
    const ApiException failure = thrown<ApiException>(computer.home().sessionReady());
    // An exception without a status means that no answer came at all, which tells a missing
    // network from a refusal by the server.
    EXPECT_FALSE(failure.status);
    EXPECT_EQ(computer.home().status().phase(), SessionPhase::failed);
}

// The phone uploads an island and a draft before the computer's first start, then pins a chat
// while the computer is running. The first part checks the merge inside the start, the second the
// change that arrives afterwards.
TEST(SessionE2eTest, TheStartTakesOverTheLayoutAnotherDeviceSavedAndItsLaterChangesAsAnnounced)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    // The account's phone, with the archive key both devices hold.
    LayoutDevice phone(backend, backend.signIn(account));
    DraftStore phoneDrafts(phone.preferences(), account.session.userId,
                           phone.archive.signedIn.storage());
    // The four empty peers are the known chats, the read cursors, the trusted identities and the
    // contact names. Of the peers, only the drafts take part on this phone.
    LayoutSyncEngine phoneSync(phone.transport(), phone.baseStore(), phone.islands, phone.pinned,
                               layoutPeersOf(LayoutPeerStores{{}, {}, {}, {}, phoneDrafts}));
    runTask(phone.islands.addIsland(QStringLiteral("Семья"), std::nullopt));
    runTask(phoneDrafts.saveDraft(QStringLiteral("chat-d"), ChatDraft{.text = "до завтра"}));
    runTask(phoneSync.sync());
    // Reads the upload back first, so a mistake in the phone's setup stops the test here and does
    // not look like a failed merge on the computer.
    const std::optional<RemoteLayout> uploaded = runTask(phone.transport().fetchLayout());
    ASSERT_TRUE(uploaded && uploaded->blob);
    ASSERT_EQ(decodeLayoutBlob(*uploaded->blob)->drafts.size(), 1);

    Computer computer(backend, account.session);
    // The key must be in place before showHome(), because the layout merge runs during the start
    // and works with the key it finds then.
    runTask(SecureKeySlot(account.session.userId, QStringLiteral("archive_master"),
                          computer.storage)
                .write(phone.archive.archiveKey));
    computer.showHome();
    computer.awaitPostStart();
    const AccountStores &stores = *computer.home().stores();
    // Waits for done in particular: a skipped merge never gets there, so the failure is reported
    // here and not as an unexplained missing title.
    ASSERT_TRUE(waitUntil([&] {
        const auto merge = computer.home().steps().step(step::kLayoutMerge);
        return merge && merge->state == StepState::done;
    }));
    QStringList titles;
    for (const Island &island : stores.islands.load().islands)
        titles << island.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("Семья"))) << titles.join(u'|').toStdString();
    // This computer had no drafts: it takes over the phone's.
    DraftStore computerDrafts(computer.preferences, account.session.userId, computer.storage);
    const std::optional<ChatDraft> draft =
        runTask(computerDrafts.readDraft(QStringLiteral("chat-d")));
    // A missing draft is compared as an empty text, so the check fails with a readable difference
    // where reading an empty optional would be undefined.
    EXPECT_EQ(draft ? draft->text : QString(), QStringLiteral("до завтра"));

    // Nothing on the computer asks for this change. The phone's sync uploads it, and the computer
    // has to fetch and merge it within the limit.
    runTask(phone.pinned.togglePinned(QStringLiteral("chat-p")));
    runTask(phoneSync.sync());
    EXPECT_TRUE(waitUntil([&] { return stores.pinnedMuted.load().isPinned(QStringLiteral("chat-p")); },
                          20s))
        << "the phone's upload is announced over realtime and merged";
}

// Starting over has to drop the old registration in three places: the group state, the preferences
// and what the running home holds in memory.
TEST(SessionE2eTest, StartingOverRegistersThisComputerAgainWithAFreshGroupState)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    computer.showHome();
    // Only a copy: a bundle held here would hold the group state open.
    const DeviceRecord first = computer.awaitPostStart()->device;
    // The cursor is planted in the preferences and then loaded, so it exists both on disk and in
    // memory. The checks after startOver() look at each of them separately.
    runTask(computer.preferences.setString(QStringLiteral("read_cursor_") + account.session.userId,
                                           QStringLiteral("{\"chat-a\":3}")));
    computer.home().chats().loadReadCursors();
    ASSERT_TRUE(computer.home().chats().state().readCursors.contains(QStringLiteral("chat-a")));

    runTask(computer.home().startOver(), 60s);
    EXPECT_TRUE(computer.home().chats().state().readCursors.isEmpty());
    const SessionBundlePtr again = computer.awaitPostStart();
    // A different signature key shows that the group state was made anew; reopening the old one
    // would have kept the key.
    EXPECT_NE(again->device.signaturePublicKey, first.signaturePublicKey)
        << "the group state and its signature key are new";
    EXPECT_TRUE(again->stores->mlsState.created());
    EXPECT_EQ(computer.preferences.getString(QStringLiteral("device_id_") + account.session.userId),
              again->device.id);
    EXPECT_FALSE(computer.preferences.getString(QStringLiteral("read_cursor_") +
                                                account.session.userId));
    EXPECT_EQ(computer.home().status().registrationReset(), RegistrationReset::newDevice)
        << "no device id was left to compare with";
    EXPECT_EQ(computer.home().status().phase(), SessionPhase::running);
}

// A wipe that stops halfway must leave the user signed in with an error to read, so that signing
// out can simply be repeated. Steps that succeeded the first time are therefore run a second time
// and must cope with having nothing left to do.
TEST(SessionE2eTest, AWipeThatCannotRemoveAFileLeavesTheSessionSignedInAndRunsAgainToTheEnd)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    HomePage &page = computer.showHome();
    page.show();
    computer.awaitPostStart();
    // A folder where the group state's temporary file would be: the file step cannot remove it.
    const QString blocker = QDir(supportFolder())
                                .filePath(QStringLiteral("mls_state_") +
                                          accountIdForFileName(account.session.userId) +
                                          QStringLiteral(".bin.tmp"));
    // The inner folder keeps the blocker from being empty, so neither removing it as a file nor
    // removing it as an empty folder works.
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/inside")));

    computer.logoutAnswer = LogoutChoice::wipeData;
    runTask(page.signOut(), 60s);
    EXPECT_TRUE(computer.store.current()) << "the session is not cleared";
    EXPECT_TRUE(computer.home().signOutError().startsWith(HomeState::kSignOutFailedPrefix))
        << computer.home().signOutError().toStdString();
    const SnackBar *notice = SnackBar::of(page.window());
    ASSERT_TRUE(notice);
    // The notice must carry exactly the error kept in the state, so the user sees the reason and
    // not just that something failed.
    EXPECT_EQ(notice->text(), computer.home().signOutError());

    // Only the obstacle goes. The answer is still wipeData, so the second sign-out repeats the
    // first under otherwise equal conditions.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    runTask(page.signOut(), 60s);
    EXPECT_FALSE(computer.store.current());
    EXPECT_TRUE(computer.home().signOutError().isEmpty());
    computer.closeHome();
    const AccountFootprint left = computer.footprint(account.session.userId);
    // Two files outlast a complete wipe: the lock file of the group state and the preferences
    // file.
    EXPECT_EQ(left.files, (QStringList{QStringLiteral("support/mls_state_") +
                                           accountIdForFileName(account.session.userId) +
                                           QStringLiteral(".bin.lock"),
                                       QStringLiteral("support/prefs.json")}));
    EXPECT_EQ(left.secureEntries, QStringList());
}

// The first half lets a single fetch fail and expects it on the banner. The second overtakes a
// start whose fetch is still held, and the overtaken start must neither report its failure nor run
// its remaining steps.
TEST(SessionE2eTest, AFailedGroupFetchIsCountedForTheBannerAndAnOlderPostStartStopsAtANewerStart)
{
    BackendFixture backend;
    TestPerson boris(backend);
    const TestAccount anna = backend.registerAccount();
    const QByteArray identity = giveAccountIdentity(backend, anna);
    Computer computer(backend, anna.session);
    // The computer gets the same identity that the account was given on the backend, and gets it
    // before its first start.
    runTask(SecureKeySlot(anna.session.userId, QStringLiteral("account_identity"), computer.storage)
                .write(identity));
    computer.showHome();
    computer.awaitPostStart();
    const GroupRecord chat =
        runTask(boris.device().engine().createGroupChat(std::nullopt, {anna.session.userId}));
    // The invitation refreshes the chat list, which fetches the group: done before any fault.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QList<GroupRecord>> &groups = computer.home().chats().state().groups;
        return groups && findById(*groups, chat.id);
    }, 30s));
    // Aims at the message request of this one chat, so the other steps of a start still succeed.
    // The delay holds the answer back and the count limits how many requests are hit.
    const auto failFetch = [&](int delayMs, int count) {
        backend.call("POST", QStringLiteral("/_test/faults"),
                     {{"path", (QStringLiteral("/groups/") + chat.id + QStringLiteral("/messages"))
                                   .toStdString()},
                      {"method", "GET"},
                      {"status", 500},
                      {"delayMs", delayMs},
                      {"count", count}});
    };

    failFetch(0, 1);
    computer.home().startSession();
    computer.awaitPostStart();
    EXPECT_EQ(computer.home().status().fetchFailures().count, 1);

    // The held fetch fails after a newer start has begun.
    failFetch(2000, 1);
    computer.home().startSession();
    // The newer start must interrupt a fetch that is really under way; starting it earlier would
    // test a start that had not reached this step.
    ASSERT_TRUE(waitUntil([&] {
        const auto fetch = computer.home().steps().step(step::kFetchGroups);
        return fetch && fetch->state == StepState::running;
    }));
    runTask(computer.home().sessionReady());
    // Time for the held request to reach the server, well inside its delay.
    waitUntil([] { return false; }, 500ms);
    computer.home().startSession();
    computer.awaitPostStart();
    // The reply is held for 2000 ms. About 500 ms passed before the newer start and 2500 ms more
    // pass here, so the old fetch has failed by the time the banner is read. The condition is
    // never true, which makes this a plain wait.
    waitUntil([] { return false; }, 2500ms);
    // An empty banner shows two things: the count of 1 from the earlier start has been reset, and
    // the late failure was not added.
    EXPECT_EQ(computer.home().status().fetchFailures(), FailureBanner());
    QStringList names;
    for (const SessionStep &step : computer.home().steps().steps())
        names << step.name;
    // Had the older start gone on after its fetch, it would have added a second flush to the list.
    EXPECT_EQ(names.count(step::kFlushOutboxes), 1)
        << "the older start's post-start goes no further than its fetch: "
        << names.join(u'|').toStdString();
}

namespace {

// One way for a session to end. The function must bring the computer to the point where its store
// has no session; the other fields say which reason the sign-in screen gets and whether the
// account's data must be gone.
struct EndingCase
{
    const char *name;
    std::function<void(BackendFixture &, Computer &, const TestAccount &)> end;
    SessionEnd notice;
    bool wiped;
};

} // namespace

// Each case gets a backend and a computer of its own. The footprint after the ending is compared
// with one derived from the footprint before it, so data left behind and data removed by mistake
// both fail.
TEST(SessionE2eTest, EachEndingLeavesExactlyWhatItShouldAndTheSignInScreenTellsWhy)
{
    const std::vector<EndingCase> cases = {
        {"sign-out keeping data",
         [](BackendFixture &, Computer &computer, const TestAccount &) {
             // No answer has been set yet, so this first sign-out counts as a dismissed question.
             // Only the second one, with keepData, ends the session.
             runTask(computer.page().signOut());
             EXPECT_EQ(computer.logoutAsked, 1);
             EXPECT_TRUE(computer.store.current()) << "a dismissed question changes nothing";
             EXPECT_EQ(computer.home().status().phase(), SessionPhase::running);
             computer.logoutAnswer = LogoutChoice::keepData;
             runTask(computer.page().signOut());
         },
         SessionEnd::none, false},
        {"sign-out wiping data",
         [](BackendFixture &, Computer &computer, const TestAccount &) {
             computer.logoutAnswer = LogoutChoice::wipeData;
             runTask(computer.page().signOut());
         },
         SessionEnd::none, true},
        {"sign-out wiping data offline",
         [](BackendFixture &backend, Computer &computer, const TestAccount &) {
             // The server is gone before the sign-out, so nothing can be told to it, yet the local
             // data must still go. The longer limit leaves room for requests that get no answer.
             backend.stop();
             computer.logoutAnswer = LogoutChoice::wipeData;
             runTask(computer.page().signOut(), 60s);
         },
         SessionEnd::none, true},
        {"expiry: the server refuses the refresh token",
         [](BackendFixture &backend, Computer &computer, const TestAccount &) {
             // The refresh token is ended on the server without the computer being told. It finds
             // out through the request at the end of this case.
             const QString refresh = computer.store.current()->refreshToken;
             EXPECT_EQ(backend.call("POST", QStringLiteral("/auth/logout"),
                                    {{"refreshToken", refresh.toStdString()}})
                           .status,
                       200);
             computer.requestAsTheSession();
         },
         SessionEnd::expired, false},
        {"eviction: another computer of the account registers",
         [](BackendFixture &backend, Computer &computer, const TestAccount &account) {
             // A separate sign-in gives the other computer its own access token. Registering a
             // second desktop replaces this one, which the reply confirms before the request below
             // lets this computer notice it.
             const Session other = backend.signIn(account);
             const QByteArray key = QByteArray(32, '\x5a');
             const BackendReply replaced =
                 backend.call("POST", QStringLiteral("/devices"),
                              {{"deviceName", "Другой компьютер"},
                               {"signaturePublicKey", key.toBase64().toStdString()},
                               {"kind", "desktop"}},
                              other.accessToken);
             EXPECT_EQ(replaced.status, 201);
             EXPECT_TRUE(replaced.json.value("replacedPrevious", false));
             computer.requestAsTheSession();
         },
         SessionEnd::evictedByOtherDevice, false},
    };
    for (const EndingCase &c : cases) {
        SCOPED_TRACE(c.name);
        BackendFixture backend;
        const TestAccount account = backend.registerAccount();
        Computer computer(backend, account.session);
        computer.showHome();
        const QString deviceId = computer.awaitPostStart()->device.id;
        // The first refresh trims the per-chat stores to the listed chats: the data goes in
        // after it.
        ASSERT_TRUE(waitUntil(
            [&] { return computer.home().chats().state().groups.has_value(); }, 30s));
        computer.putAccountData();
        const QString userId = account.session.userId;
        const AccountFootprint before = computer.footprint(userId);
        // Makes sure the data exists before the ending. Without these checks a computer that
        // stored nothing would match an expectation of nothing.
        EXPECT_TRUE(before.files.contains(QStringLiteral("support/mls_state_") + userId + ".bin"));
        EXPECT_TRUE(before.files.contains(QStringLiteral("cache/attachments/enc-x")));
        EXPECT_TRUE(before.secureEntries.contains(QStringLiteral("session_v1")));
        EXPECT_TRUE(before.secureEntries.contains(QStringLiteral("message_log_key_v1_") + userId));

        c.end(backend, computer, account);
        // Stops the case at once: with a session still present the comparison below would say
        // nothing about the ending.
        ASSERT_FALSE(computer.store.current()) << "the root goes to the sign-in screen";
        // The first footprint was taken with the home open and the second is taken with it closed,
        // hence the correction for database files below.
        computer.closeHome();
        const AccountFootprint after = computer.footprint(userId);

        // Starts from what was really there and takes away only what the ending should remove, so
        // anything not named below has to be unchanged.
        AccountFootprint expected = before;
        // The databases' write-ahead files go into the files themselves when they close.
        expected.files.removeIf([](const QString &file) {
            return file.endsWith(QStringLiteral("-wal")) || file.endsWith(QStringLiteral("-shm"));
        });
        expected.secureEntries.removeAll(QStringLiteral("session_v1"));
        // The three sign-outs carry no notice and also take the archive and identity keys, even
        // when the data is kept. Expiry and eviction leave both keys in place.
        if (c.notice == SessionEnd::none) {
            expected.secureEntries.removeAll(QStringLiteral("archive_master_key_v1_") + userId);
            expected.secureEntries.removeAll(QStringLiteral("account_identity_key_v1_") + userId);
        }
        // After a wipe the expectation no longer depends on what was there before: it is a fixed
        // list. The two preferences left are the ones shared by all accounts on this computer.
        if (c.wiped) {
            expected.files = {QStringLiteral("support/mls_state_") + userId + ".bin.lock",
                              QStringLiteral("support/prefs.json")};
            expected.preferences = {QStringLiteral("muted_chats"), QStringLiteral("pinned_chats")};
            expected.secureEntries.clear();
            EXPECT_EQ(computer.preferences.getStringList(QStringLiteral("pinned_chats")),
                      QStringList{QStringLiteral("other-account-chat")})
                << "another account's pinned chat stays";
        }
        // Joining keeps the order, so lists written by hand above must follow the order of
        // footprint(), for example muted_chats before pinned_chats.
        const auto text = [](const QStringList &list) { return list.join(u' ').toStdString(); };
        EXPECT_EQ(text(after.files), text(expected.files));
        EXPECT_EQ(text(after.preferences), text(expected.preferences));
        EXPECT_EQ(text(after.secureEntries), text(expected.secureEntries));
        EXPECT_EQ(computer.signInNotice(), c.notice);

        // After a wipe there is no device left to find, and an evicted one was replaced on the
        // server. That leaves the kept sign-out and the expiry for the return check.
        if (c.wiped || c.notice == SessionEnd::evictedByOtherDevice)
            continue;
        // The same account signs in again on this computer and finds its device and history.
        runTask(computer.store.replaceSession(backend.signIn(account)));
        computer.showHome();
        const SessionBundlePtr again = computer.awaitPostStart();
        // The kept sign-out lost its keys and the expiry did not, yet both must come back to the
        // same device with no reason given for a new registration.
        EXPECT_EQ(again->device.id, deviceId);
        EXPECT_EQ(computer.home().status().registrationReset(), RegistrationReset::none);
    }
}

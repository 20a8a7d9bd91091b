// The chat list of Anna's computer against the local backend, while Anna's phone and Boris (a
// second account) write: invites joined, the group list with its entity tag, per-group fetches,
// the notes chat's island, known chats, last messages, and unread counts that follow read
// counts computed from the history.

#include "app/ui/home/home_chats_test_support.h"

#include "app/chats/drafts/draft_store.h"
#include "app/chats/islands/island_store.h"
#include "app/chats/islands/pinned_muted_store.h"
#include "app/core/tray_unread_marker.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/cursors/topic_cursor_store.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::BackendFixture;
using kiveta::testing::BackendReply;
using kiveta::testing::groupOf;
using kiveta::testing::Home;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

namespace {

MessagePayload text(const QString &body)
{
    MessagePayload payload;
    payload.text = body;
    return payload;
}

// A device that writes: its own message store and sync engine.
struct Writer
{
    explicit Writer(TestDevice &device_)
        : device(device_)
        , store(kiveta::testing::messageStoreOf(device_))
        , engine(kiveta::testing::syncEngineSetupOf(device_, store))
    {}

    void send(const QString &groupId, const QString &body)
    {
        runTask(engine.send(runTask(groupOf(device.client(), groupId)), text(body)));
    }

    TestDevice &device;
    AccountMessageStore store;
    SyncEngine engine;
};

void injectListFault(BackendFixture &backend, int status, int count)
{
    // A prefix: the invites (GET /groups/invites) take the first answer, the list the second.
    const nlohmann::json fault = {
        {"path", "/groups"}, {"method", "GET"}, {"status", status}, {"count", count}};
    ASSERT_EQ(backend.call("POST", QStringLiteral("/_test/faults"), fault).status, 200);
}

} // namespace

TEST(HomeChatsE2eTest, TheChatListFollowsTheServerAndTheOtherDevices)
{
    BackendFixture backend;
    TestPerson anna(backend);
    const Session phoneSession = backend.signIn(anna.account);
    TestDevice &annaPhone = anna.addDevice(backend, phoneSession, true);
    TestPerson boris(backend);
    Writer phone(annaPhone);
    Writer borisWriter(boris.device());
    Home home(anna.device());

    const GroupRecord direct =
        runTask(boris.device().engine().createDirectChat(anna.userId())).group;
    runTask(annaPhone.engine().processInvitesQueued());
    const GroupRecord notes = runTask(annaPhone.engine().createSoloChat(std::nullopt));
    const GroupRecord trip =
        runTask(boris.device().engine().createGroupChat(QStringLiteral("Поход"), {anna.userId()}));
    for (const QString &body :
         {QStringLiteral("Привет"), QStringLiteral("Как дела?"), QStringLiteral("Жду ответа")})
        borisWriter.send(direct.id, body);
    phone.send(notes.id, QStringLiteral("купить хлеб"));
    // A notes chat the server does not know: its entry goes after the resettle's 404.
    const IslandStore islands(anna.userId(), anna.device().preferences());
    runTask(
        islands.putSoloChat(QStringLiteral("gone-notes"), QStringLiteral("Старое"), std::nullopt));

    ASSERT_TRUE(runTask(home.chats->refreshChatList()));
    const HomeChatsState &state = home.chats->state();
    ASSERT_TRUE(state.groups);
    EXPECT_EQ(state.groups->size(), 3) << "the invites were joined before the list";
    EXPECT_EQ(home.lastText(direct.id), QStringLiteral("Жду ответа"));
    EXPECT_EQ(home.lastText(notes.id), QStringLiteral("купить хлеб"));
    EXPECT_FALSE(state.lastMessages.contains(trip.id)) << "nothing written there yet";
    EXPECT_EQ(home.chats->unreadCount(home.listed(direct.id)), 3);
    EXPECT_EQ(home.merges, 1) << "every refresh ends by starting the layout merge";

    EXPECT_TRUE(state.islands.soloChats.contains(notes.id));
    EXPECT_FALSE(state.islands.soloChats.contains(QStringLiteral("gone-notes")));
    ASSERT_TRUE(state.islands.soloIsland());
    EXPECT_EQ(state.islands.soloIsland()->title, IslandLayout::kSoloTitle);
    ASSERT_EQ(state.knownChats.size(), 3);
    const std::optional<ChatRecord> knownNotes = findById(state.knownChats, notes.id);
    ASSERT_TRUE(knownNotes);
    EXPECT_EQ(knownNotes->title, QStringLiteral("Заметки"));
    EXPECT_EQ(findById(state.knownChats, trip.id)->title, QStringLiteral("Поход"));
    EXPECT_TRUE(home.chats->withKnownChats(*state.groups, false).isEmpty());

    // Read up to the second message: one of Boris's three stays unread.
    const QList<Message> fetched = runTask(home.bundle->syncEngine->messagesOf(direct.id));
    ASSERT_EQ(fetched.size(), 3);
    runTask(home.stores->topicCursors.mergeMax(direct.id, {{kMainTopicKey, fetched[1].seq}}));
    runTask(home.chats->refreshChat(direct.id));
    EXPECT_EQ(state.readCursors.value(direct.id), 2);
    EXPECT_EQ(home.chats->unreadCount(home.listed(direct.id)), 1);

    // A new message announced before this computer holds it: counted, then waiting for the
    // history, then counted from the history once the fetch of the group is announced.
    borisWriter.send(direct.id, QStringLiteral("Ау"));
    const qint64 listedSeq = home.listed(direct.id).messageSeq.value_or(0);
    home.chats->noteNewMessage(direct.id, listedSeq);
    EXPECT_EQ(home.chats->unreadCount(home.listed(direct.id)), 1)
        << "a message the list holds already is not counted twice";
    home.chats->noteNewMessage(direct.id, listedSeq + 1);
    EXPECT_EQ(home.chats->unreadCount(home.listed(direct.id)), 2);
    runTask(home.chats->refreshChat(direct.id));
    EXPECT_TRUE(state.waitingChats.contains(direct.id));
    runTask(home.bundle->syncEngine->fetchGroup(home.listed(direct.id)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.waitingChats.contains(direct.id); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.listed(direct.id).messageCount == 4; }, 10000));
    EXPECT_EQ(state.readCursors.value(direct.id), 2);
    EXPECT_EQ(home.chats->unreadCount(home.listed(direct.id)), 2)
        << "the event is now counted by the server's count alone";
    EXPECT_FALSE(state.newMessageCounts.contains(direct.id));

    // The list answered 304: the cached list of the first refresh stands, while the per-group
    // fetch still brings the new message.
    const QList<GroupRecord> cached = runTask(GroupsApi(anna.device().client()).listGroups());
    borisWriter.send(direct.id, QStringLiteral("Ты тут?"));
    injectListFault(backend, 304, 2);
    ASSERT_TRUE(runTask(home.chats->refreshChatListOnce()));
    EXPECT_EQ(*state.groups, cached);
    EXPECT_EQ(home.lastText(direct.id), QStringLiteral("Ты тут?"));
    ASSERT_TRUE(runTask(home.chats->refreshChatListOnce()));
    EXPECT_EQ(home.listed(direct.id).messageCount, 5);
    EXPECT_EQ(home.chats->unreadCount(home.listed(direct.id)), 3);

    // Drafts of chats the list dropped go; one of a chat this computer never listed (another
    // device's, ahead of its invitation here) stays.
    DraftStore drafts(anna.device().preferences(), anna.userId(), anna.device().storage());
    ChatDraft draft;
    draft.text = QStringLiteral("взять палатку");
    runTask(drafts.saveDraft(trip.id, draft));
    runTask(drafts.saveDraft(QStringLiteral("not-yet-here"), draft));

    // The account leaves the trip on the phone: the chat stays known, closed and read-only.
    const BackendReply left =
        backend.call("POST", QStringLiteral("/groups/") + trip.id + QStringLiteral("/leave"),
                     nullptr, phoneSession.accessToken);
    ASSERT_EQ(left.status, 200);
    ASSERT_TRUE(runTask(home.chats->refreshChatList()));
    EXPECT_FALSE(findById(*state.groups, trip.id));
    EXPECT_TRUE(home.chats->closedChatIds().contains(trip.id));
    const QList<GroupRecord> closed = home.chats->withKnownChats(*state.groups, false);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].id, trip.id);
    EXPECT_EQ(closed[0].name, QStringLiteral("Поход"));
    EXPECT_TRUE(closed[0].mlsGroupId.isEmpty());
    const ChatDrafts kept = runTask(drafts.load());
    EXPECT_FALSE(kept.contains(trip.id));
    EXPECT_TRUE(kept.contains(QStringLiteral("not-yet-here")));
    EXPECT_EQ(home.merges, 4);
}

TEST(HomeChatsE2eTest, AFailedListEndsTheRefreshAndThePullShowsIt)
{
    BackendFixture backend;
    TestPerson anna(backend);
    Home home(anna.device());
    injectListFault(backend, 500, 2);
    EXPECT_EQ(runTask(home.chats->pullToRefresh()), HomeChats::kRefreshFailed);
    EXPECT_FALSE(home.chats->state().groups);
    EXPECT_EQ(home.merges, 0);
    EXPECT_EQ(runTask(home.chats->pullToRefresh()), std::nullopt);
    EXPECT_TRUE(home.chats->state().groups);
}

TEST(HomeChatsE2eTest, AnInvitationDuringARefreshIsListedByTheRefreshAfterIt)
{
    BackendFixture backend;
    TestPerson anna(backend);
    TestPerson boris(backend);
    Writer borisWriter(boris.device());
    Home home(anna.device());
    GroupEngine &borisEngine = boris.device().engine();
    const GroupRecord first =
        runTask(borisEngine.createGroupChat(QStringLiteral("Первая"), {anna.userId()}));
    ASSERT_TRUE(runTask(home.chats->refreshChatListOnce()));

    // A new message in the first group, fetched late: the next refresh has read the list when
    // the second invitation comes, and the call that follows that invitation must not join it.
    borisWriter.send(first.id, QStringLiteral("Привет"));
    const nlohmann::json slow = {{"path", "/groups/" + first.id.toStdString() + "/messages"},
                                 {"delayMs", 3000}};
    ASSERT_EQ(backend.call("POST", QStringLiteral("/_test/faults"), slow).status, 200);
    QCoro::Task<bool> running = home.chats->refreshChatListOnce();
    QTest::qWait(500);
    const GroupRecord second =
        runTask(borisEngine.createGroupChat(QStringLiteral("Вторая"), {anna.userId()}));
    QCoro::Task<bool> next = home.chats->refreshChatListOnce();
    EXPECT_TRUE(runTask(std::move(running)));
    EXPECT_TRUE(runTask(std::move(next)));
    EXPECT_EQ(home.listed(second.id).id.toStdString(), second.id.toStdString());
}

TEST(HomeChatsE2eTest, TheTrayMarkerFollowsTheUnreadChatsThatAreNotMuted)
{
    BackendFixture backend;
    TestPerson anna(backend);
    TestPerson boris(backend);
    Writer borisWriter(boris.device());
    trayUnreadMarker().set(false);
    auto home = std::make_unique<Home>(anna.device());
    const PinnedMutedStore pinnedMuted(anna.device().preferences());

    const GroupRecord direct =
        runTask(boris.device().engine().createDirectChat(anna.userId())).group;
    ASSERT_TRUE(runTask(home->chats->refreshChatList()));
    EXPECT_FALSE(trayUnreadMarker().value()) << "a chat with nothing in it";

    borisWriter.send(direct.id, QStringLiteral("Привет"));
    borisWriter.send(direct.id, QStringLiteral("Ты где?"));
    ASSERT_TRUE(runTask(home->chats->refreshChatList()));
    EXPECT_TRUE(trayUnreadMarker().value());

    runTask(pinnedMuted.setMuted({direct.id}, true));
    ASSERT_TRUE(runTask(home->chats->refreshChatList()));
    EXPECT_FALSE(trayUnreadMarker().value()) << "a muted chat's messages do not count";
    runTask(pinnedMuted.setMuted({direct.id}, false));
    ASSERT_TRUE(runTask(home->chats->refreshChatList()));
    EXPECT_TRUE(trayUnreadMarker().value());

    // Everything read, then one more announced.
    const QList<Message> fetched = runTask(home->bundle->syncEngine->messagesOf(direct.id));
    ASSERT_EQ(fetched.size(), 2);
    runTask(home->stores->topicCursors.mergeMax(direct.id, {{kMainTopicKey, fetched[1].seq}}));
    runTask(home->chats->refreshChat(direct.id));
    EXPECT_FALSE(trayUnreadMarker().value());
    home->chats->noteNewMessage(direct.id);
    EXPECT_TRUE(trayUnreadMarker().value());

    home.reset();
    EXPECT_FALSE(trayUnreadMarker().value()) << "the signed-out account's messages are not told";
}

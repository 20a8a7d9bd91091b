// The chat list's actions on a computer signed in to the local backend, with the questions
// answered by the test: the pin limit, leaving a direct chat and a group, removing an island,
// turning the island of chats for yourself off when one chat cannot go, and a screen that closes
// while the server has not answered yet.

#include "app/core/guarded_task.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/session_e2e_test_support.h"
#include "app/testing/accessible_tree.h"
#include "app/ui/home/chat_list_view.h"
#include "app/ui/home/home_chat_actions.h"
#include "app/ui/home/home_chat_menus.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

// The questions, answered as the test says, and the notices the user would see.
struct Answers
{
    // Read at the moment a question is answered, not when the prompts are made, so a test can
    // change it between two actions on the same HomeChatActions.
    bool confirm = true;
    int asked = 0;
    // What happens while the question is open.
    std::function<void()> whileAsked;
    QStringList snacks;

    // The closures keep this object's address, so it has to outlive the actions built from them.
    // In the tests it does: answers belongs to the fixture, the actions are locals of the test
    // body.
    HomeChatPrompts prompts()
    {
        HomeChatPrompts prompts;
        // The body never suspends and QCoro starts a task at once, so the answer is ready when the
        // call returns. confirm is read after whileAsked has run, so the hook may still change it.
        const auto yes = [this]() -> QCoro::Task<bool> {
            ++asked;
            if (whileAsked)
                whileAsked();
            co_return confirm;
        };
        // All five questions share one counter and one answer: asked tells how many were put, not
        // which.
        prompts.list.confirmRemoveIsland = [yes](Island, qsizetype) { return yes(); };
        prompts.list.confirmDeleteSoloChat = [yes](QString) { return yes(); };
        prompts.list.confirmTurnOffSoloIsland = [yes](qsizetype) { return yes(); };
        prompts.list.confirmLeaveChat = [yes](GroupRecord, QString, bool) { return yes(); };
        prompts.confirmForgetChat = [yes](QString) { return yes(); };
        prompts.list.snackBar = [this](QString text) { snacks << text; };
        return prompts;
    }
};

// False also while no list has been published; a chat that is listed but hidden counts as listed.
bool listed(const HomeChats &chats, const QString &chatId)
{
    const std::optional<QList<GroupRecord>> &groups = chats.state().groups;
    return groups && findById(*groups, chatId).has_value();
}

// Shown in the chat list: listed and not hidden.
bool shown(const HomeChats &chats, const QString &chatId)
{
    const std::optional<QList<GroupRecord>> &groups = chats.state().groups;
    const std::optional<GroupRecord> group = groups ? findById(*groups, chatId) : std::nullopt;
    return group && !chats.isChatHidden(*group);
}

// The condition never holds, so the wait takes its full time and its false result is dropped.
void pause(std::chrono::milliseconds time)
{
    waitUntil([] { return false; }, time);
}

// Only the id of the chat passed in is used: the group is looked up again through the sender's own
// client. The store is declared before the engine set up with it, so it is destroyed after it, and
// both live until runTask has finished the sending.
void send(TestPerson &person, const GroupRecord &chat, const QString &text)
{
    AccountMessageStore store = messageStoreOf(person.device());
    SyncEngine sync(syncEngineSetupOf(person.device(), store));
    MessagePayload payload;
    payload.text = text;
    runTask(sync.send(runTask(groupOf(person.device().client(), chat.id)), payload));
}

// The order of the members matters: the account is registered on the backend, and the computer is
// signed in with the account's session. GoogleTest makes a new fixture for each test, so pins,
// islands and chats don't carry over.
class HomeChatActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        computer.showHome();
        computer.awaitPostStart();
        // groups has no value until a list is published, and the tests read their results from it.
        // A failure here keeps the test body from running.
        ASSERT_TRUE(waitUntil([&] { return chats().state().groups.has_value(); }, 30s));
    }

    HomeState &home() { return computer.home(); }
    HomeChats &chats() { return computer.home().chats(); }
    // An ASSERT returns only from this helper: after a failed refresh the test is marked failed,
    // yet its body goes on.
    void refresh() { ASSERT_TRUE(runTask(chats().refreshChatListOnce(), 60s)); }
    // A refresh already running when the server changed may list what it had before: forced
    // ones follow until the list holds.
    bool refreshedUntil(const std::function<bool()> &condition)
    {
        return waitUntil(
            [&] {
                // A condition that already holds costs no refresh. Otherwise the list is refreshed
                // and the condition checked again in the same round.
                if (!condition())
                    runTask(chats().refreshChatList(), 60s);
                return condition();
            },
            60s);
    }
    // Completes the details into one rule for POST requests to the path: {{"status", 500}} is sent
    // as an object with status 500, the path and the method. The details are taken by value, so
    // the caller's object keeps only its own keys.
    void fault(const QString &path, nlohmann::json details)
    {
        details["path"] = path.toStdString();
        details["method"] = "POST";
        const BackendReply reply = backend.call("POST", QStringLiteral("/_test/faults"), details);
        ASSERT_EQ(reply.status, 200) << details.dump() << " " << reply.json.dump();
    }

    BackendFixture backend;
    TestAccount account = backend.registerAccount();
    Computer computer{backend, account.session};
    Answers answers;
};

// Works through the list view's signals instead of calling the actions, so the way from a signal
// through the menu to the stored state is what gets tested. The answers of the fixture play no
// part here.
TEST_F(HomeChatActionsTest, TheListsRequestsOpenAChatsMenuThatRunsItsEntryAndFoldAnIsland)
{
    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    // The menu is built only for a chat the home state knows, so the new group has to be in the
    // list before its menu is asked for.
    refresh();
    HomePage &page = computer.page();
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    emit page.chatList().chatMenuRequested(trip.id, QPoint());
    // Closed dialogs delete themselves.
    QPointer<QDialog> menu = shownDialog(QStringLiteral("Поход"), 5s);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(findAccessible(menu, QAccessible::MenuItem, QStringLiteral("Выйти из группы")));
    QAccessibleInterface *pin = findAccessible(menu, QAccessible::MenuItem, QStringLiteral("Закрепить"));
    ASSERT_TRUE(pin);
    pressAccessible(pin);
    // The entry's action may still be running after the press, so the pin is waited for, not read
    // at once.
    EXPECT_TRUE(waitUntil([&] { return chats().state().pinnedMuted.isPinned(trip.id); }));
    // The dialog may be deleted by now; the QPointer is then null, which counts as closed.
    EXPECT_FALSE(menu && menu->isVisible()) << "the entry closed its menu first";

    // The menu now offers the other way; Escape closes it and changes nothing.
    emit page.chatList().chatMenuRequested(trip.id, QPoint());
    menu = shownDialog(QStringLiteral("Поход"), 5s);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(findAccessible(menu, QAccessible::MenuItem, QStringLiteral("Открепить")));
    // The key goes to the widget that has the focus, as a real press would, and to the dialog
    // itself when nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : menu,
                    Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !menu || !menu->isVisible(); }));
    EXPECT_TRUE(chats().state().pinnedMuted.isPinned(trip.id));

    // A click on an island's header folds it, and the next one opens it.
    const IslandLayout layout =
        runTask(home().stores()->islands.addIsland(QStringLiteral("Работа"), std::nullopt));
    const QString island = layout.islands.last().id;
    // The island was added straight to the store, past the actions, so the layout is published by
    // hand; otherwise the published state would not have the island to fold.
    chats().publish([&](HomeChatsState &state) { state.islands = layout; });
    // Looks the island up anew at each poll, since a publication may replace the layout the
    // pointer leads into. An island that is missing counts as not folded.
    const auto folded = [&] {
        const Island *shown = chats().state().islands.islandById(island);
        return shown && shown->collapsed;
    };
    emit page.chatList().islandToggled(island);
    EXPECT_TRUE(waitUntil(folded));
    // Read without waiting: by the time the list shows the fold, the store must already hold it.
    EXPECT_TRUE(home().stores()->islands.load().islandById(island)->collapsed);
    emit page.chatList().islandToggled(island);
    EXPECT_TRUE(waitUntil([&] { return !folded(); }));
}

// The ids belong to no real chat; pinning works on the id alone. c1 to c5 fill the limit and c6 is
// refused. Unpinning c1 leaves four, so c6 then goes in as the fifth.
TEST_F(HomeChatActionsTest, AtFivePinsASixthIsRefusedWithTheNoticeAndUnpinningMakesRoom)
{
    HomeChatActions actions(home(), answers.prompts());
    for (int i = 1; i <= 5; ++i)
        runTask(actions.togglePinned(QStringLiteral("c%1").arg(i)));
    runTask(actions.togglePinned(QStringLiteral("c6")));
    EXPECT_EQ(answers.snacks, QStringList{QStringLiteral("Закрепить можно не больше 5 чатов")});
    EXPECT_EQ(chats().state().pinnedMuted.pinned.size(), 5);
    EXPECT_FALSE(chats().state().pinnedMuted.isPinned(QStringLiteral("c6")));

    runTask(actions.togglePinned(QStringLiteral("c1")));
    runTask(actions.togglePinned(QStringLiteral("c6")));
    EXPECT_TRUE(chats().state().pinnedMuted.isPinned(QStringLiteral("c6")));
    EXPECT_FALSE(home().stores()->pinnedMuted.load().isPinned(QStringLiteral("c1")));
    // Still the one notice from the refusal: neither unpinning c1 nor pinning c6 afterwards tells
    // the user anything.
    EXPECT_EQ(answers.snacks.size(), 1);
}

// Three messages decide the outcome. The first arrives before the leaving and the second while the
// question is open, so the chat is hidden up to 2. The third is newer than that and brings the
// chat back.
TEST_F(HomeChatActionsTest, ALeftDirectChatStaysHiddenUntilThePeerWritesAgain)
{
    TestPerson boris(backend);
    const GroupRecord direct =
        runTask(boris.device().engine().createDirectChat(account.session.userId)).group;
    send(boris, direct, QStringLiteral("Привет"));
    refresh();
    ASSERT_TRUE(waitUntil([&] { return shown(chats(), direct.id); }, 30s));

    HomeChatActions actions(home(), answers.prompts());
    answers.confirm = false;
    runTask(actions.leaveChat(direct.id));
    EXPECT_TRUE(shown(chats(), direct.id)) << "declined: nothing happens";

    answers.confirm = true;
    // A message announced while the question is open is one of those left behind.
    answers.whileAsked = [&] {
        send(boris, direct, QStringLiteral("Ещё тут"));
        // The count is 1, not 2: the first message came with the refresh above, and only this one
        // was announced since. Waiting for it inside the question makes sure it is known before
        // the answer is given.
        EXPECT_TRUE(waitUntil(
            [&] { return chats().state().newMessageCounts.value(direct.id) == 1; }, 30s));
    };
    runTask(actions.leaveChat(direct.id));
    answers.whileAsked = nullptr;
    // One question was declined and one accepted.
    EXPECT_EQ(answers.asked, 2);
    EXPECT_TRUE(answers.snacks.isEmpty());
    EXPECT_FALSE(shown(chats(), direct.id));
    const std::optional<ChatRecord> hidden = findById(chats().state().knownChats, direct.id);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->hiddenUpTo, 2);
    EXPECT_TRUE(hidden->members.isEmpty());
    // The messages left behind are marked read as well; the cursor may move after leaveChat has
    // returned, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return chats().state().readCursors.value(direct.id) == 2; }));

    // The server still lists the chat; the list keeps it out until a newer message.
    refresh();
    EXPECT_TRUE(listed(chats(), direct.id));
    EXPECT_FALSE(shown(chats(), direct.id));
    send(boris, direct, QStringLiteral("Ты тут?"));
    EXPECT_TRUE(waitUntil(
        [&] {
            // Each poll that finds the chat still hidden starts a refresh without waiting for it.
            // The list is passed as a parameter because parameters are copied into the coroutine's
            // frame, while a capture would die with the temporary lambda before the refresh ends.
            if (!shown(chats(), direct.id))
                spawnGuarded(
                    [](HomeChats *list) -> QCoro::Task<void> {
                        co_await list->refreshChatListOnce();
                    }(&chats()));
            return shown(chats(), direct.id);
        },
        30s));
}

TEST_F(HomeChatActionsTest, LeavingAGroupWithoutTheServerFailsAndKeepsIt)
{
    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    refresh();
    ASSERT_TRUE(listed(chats(), trip.id));

    HomeChatActions actions(home(), answers.prompts());
    // Dropped connections: the network layer tries a dropped request once more by itself.
    fault(QStringLiteral("/groups/") + trip.id + QStringLiteral("/leave"),
          {{"drop", true}, {"count", 2}});
    // The request and its automatic repeat use up both drops, so this call fails as a whole and
    // the next leaveChat meets no fault.
    runTask(actions.leaveChat(trip.id));
    ASSERT_EQ(answers.snacks.size(), 1);
    EXPECT_FALSE(answers.snacks[0].isEmpty());
    // The group is left on the server first, so a failure there must leave the local list as it
    // was.
    EXPECT_TRUE(listed(chats(), trip.id));
    // Asks the server directly, since the published list shows only what this computer believes.
    const QList<GroupRecord> onServer = runTask(GroupsApi(computer.api).listGroups());
    EXPECT_TRUE(findById(onServer, trip.id)) << "the account is still a member";

    // With the server back, the same action leaves it.
    runTask(actions.leaveChat(trip.id));
    EXPECT_EQ(answers.snacks.size(), 1);
    EXPECT_FALSE(listed(chats(), trip.id));
    EXPECT_FALSE(findById(runTask(GroupsApi(computer.api).listGroups()), trip.id));
}

TEST_F(HomeChatActionsTest, RemovingAnIslandAsksOnlyWhenItHoldsChats)
{
    HomeChatActions actions(home(), answers.prompts());
    // A copy of the store object, but over the same saved data: the last check reads through it
    // what the actions removed.
    IslandStore islands = home().stores()->islands;
    const IslandLayout added = runTask(islands.addIsland(QStringLiteral("Пусто"), std::nullopt));
    const QString empty = added.islands.last().id;
    const IslandLayout second = runTask(islands.addIsland(QStringLiteral("Работа"), std::nullopt));
    const QString work = second.islands.last().id;
    // The layout returned last holds both islands and the assignment, so publishing it once is
    // enough. c1 is in no chat list; its assignment alone makes the island count as holding a
    // chat.
    const IslandLayout layout = runTask(islands.assignChat(QStringLiteral("c1"), work));
    chats().publish([&](HomeChatsState &state) { state.islands = layout; });

    runTask(actions.removeIsland(empty));
    EXPECT_EQ(answers.asked, 0);
    EXPECT_FALSE(chats().state().islands.islandById(empty));

    answers.confirm = false;
    runTask(actions.removeIsland(work));
    EXPECT_EQ(answers.asked, 1);
    EXPECT_TRUE(chats().state().islands.islandById(work));
    answers.confirm = true;
    runTask(actions.removeIsland(work));
    EXPECT_FALSE(chats().state().islands.islandById(work));
    // Removing the island must also drop the assignment, or c1 would point to an island that no
    // longer exists.
    EXPECT_FALSE(islands.load().islandOfChat(QStringLiteral("c1")));
}

TEST_F(HomeChatActionsTest, TurningTheSoloIslandOffKeepsItAndTheChatThatCouldNotGo)
{
    HomeChatActions actions(home(), answers.prompts());
    runTask(actions.createSoloChat(), 60s);
    ASSERT_TRUE(chats().state().islands.soloIsland()) << answers.snacks.join(QLatin1Char(' ')).toStdString();
    runTask(actions.addSoloChat(), 60s);
    runTask(actions.addSoloChat(), 60s);
    // One chat came with the island and two were added, which makes three.
    ASSERT_TRUE(refreshedUntil([&] { return actions.soloChats().size() == 3; }));
    // The middle one of three, so the test shows that deleting goes on past a failure.
    const QString stuck = actions.soloChats()[1].id;
    // The second turning off below is expected to succeed, so this refusal has to be used up by
    // the first one.
    fault(QStringLiteral("/groups/") + stuck + QStringLiteral("/leave"), {{"status", 500}});

    runTask(actions.turnOffSoloIsland(), 60s);
    // The number is that of the chats that stayed: two of the three went and one failed.
    EXPECT_EQ(answers.snacks,
              QStringList{QStringLiteral("Не удалось удалить чатов: 1. Попробуйте ещё раз")});
    EXPECT_TRUE(chats().state().islands.soloIsland());
    ASSERT_TRUE(refreshedUntil([&] { return actions.soloChats().size() == 1; }));
    EXPECT_EQ(actions.soloChats()[0].id, stuck);
    // The chat that stayed keeps its entry in the saved layout too.
    EXPECT_TRUE(home().stores()->islands.load().soloChats.contains(stuck));

    // One chat left: it cannot be deleted on its own, only with the island.
    runTask(actions.deleteSoloChat(stuck));
    EXPECT_EQ(answers.snacks.last(),
              QStringLiteral("Последний чат острова не удалить — только выключить остров"));
    // This time the one remaining chat goes, so none is left behind and the island may go with it.
    runTask(actions.turnOffSoloIsland(), 60s);
    EXPECT_FALSE(chats().state().islands.soloIsland());
    EXPECT_TRUE(refreshedUntil([&] { return actions.soloChats().isEmpty(); }));
}

// Each round closes the screen between the request and its reply: the reply is held for 1500 ms,
// the actions are destroyed after about 500 ms, and the checks run at about 2500 ms, when the
// reply has come.
TEST_F(HomeChatActionsTest, AScreenClosedBeforeTheServerAnswersChangesNothingAndTellsNothing)
{
    TestPerson boris(backend);
    const GroupRecord trip = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Поход"), {account.session.userId}));
    const GroupRecord dacha = runTask(
        boris.device().engine().createGroupChat(QStringLiteral("Дача"), {account.session.userId}));
    refresh();

    // A refusal that comes late, then a success that comes late. The second leaves the group on
    // the server, whose event refreshes the list as any other would; the closed screen's step
    // forgets nothing of the chat here.
    struct Late
    {
        QString chatId;
        nlohmann::json fault;
    };
    for (const Late &late : {Late{trip.id, {{"delayMs", 1500}, {"status", 500}}},
                             Late{dacha.id, {{"delayMs", 1500}}}}) {
        fault(QStringLiteral("/groups/") + late.chatId + QStringLiteral("/leave"), late.fault);
        auto actions = std::make_unique<HomeChatActions>(home(), answers.prompts());
        // Started but not waited for; the question is answered at once, so the step is soon
        // waiting for the server.
        spawnGuarded(actions->leaveChat(late.chatId));
        pause(500ms);
        actions.reset();
        pause(2s);
        EXPECT_TRUE(answers.snacks.isEmpty());
        // Read from the store, not the published list, which a server event may change. The chat
        // still being there shows that the closed screen's step began no local clean-up.
        EXPECT_TRUE(findById(home().stores()->knownChats.load(), late.chatId));
    }
    // Only the refused group is checked in the list. The other was really left on the server, so a
    // refresh may already have taken it out.
    EXPECT_TRUE(listed(chats(), trip.id));
    EXPECT_TRUE(findById(runTask(GroupsApi(computer.api).listGroups()), trip.id));
    EXPECT_FALSE(findById(runTask(GroupsApi(computer.api).listGroups()), dacha.id));
}

} // namespace

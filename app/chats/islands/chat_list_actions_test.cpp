// The chat list's actions on real stores with scripted sheets and dialogs: the limits and their
// messages, the questions asked before removing, and the chats for yourself.

#include "app/chats/islands/chat_list_actions.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// What the user answers, and what was shown.
struct Script
{
    // Answers stay in place until a test changes them, so several actions in a row can use the
    // same one.
    std::optional<IslandEdit> edit;
    std::optional<QString> picked;
    bool confirm = true;
    QStringList snacks;
    QList<std::optional<QString>> editorTitles;
    QList<std::optional<Island>> editorValues;
    int questions = 0;
};

// The callbacks share the script through the pointer, so a test can change answers after the
// actions object was built and still read what was shown.
ChatListPrompts promptsOf(const std::shared_ptr<Script> &script)
{
    ChatListPrompts prompts;
    prompts.islandEditor =
        [script](std::optional<Island> current,
                 std::optional<QString> title) -> QCoro::Task<std::optional<IslandEdit>> {
        script->editorValues.append(current);
        script->editorTitles.append(title);
        co_return std::optional<IslandEdit>(script->edit);
    };
    // The captures belong to the closure and not to the coroutine frame. The body never suspends,
    // so they are read only while the closure is alive.
    const auto ask = [script]() -> QCoro::Task<bool> {
        ++script->questions;
        co_return bool(script->confirm);
    };
    // The three confirmations share one answer and one counter, so `questions` tells how often the
    // user was asked, not which dialog it was.
    prompts.confirmRemoveIsland = [ask](Island, qsizetype) { return ask(); };
    prompts.confirmDeleteSoloChat = [ask](QString) { return ask(); };
    prompts.confirmTurnOffSoloIsland = [ask](qsizetype) { return ask(); };
    prompts.islandPicker = [script](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        co_return std::optional<QString>(script->picked);
    };
    prompts.snackBar = [script](QString text) { script->snacks.append(text); };
    return prompts;
}

class ChatListActionsTest : public ::testing::Test
{
protected:
    QString path() const
    {
        return QDir(folders.root()).filePath(QStringLiteral("preferences.json"));
    }

    // Loads from the store on each call, so checks made through it see what was saved and not just
    // what an action returned.
    IslandLayout layout() const { return islands.load(); }

    // Relies on the store appending: the new island is the last one in the layout it gives back.
    QString addIsland(const QString &title)
    {
        return runTask(islands.addIsland(title, std::nullopt)).islands.last().id;
    }

    // Members are built in this order and each needs those above it: path() reads folders, the
    // stores take preferences, and actions takes the stores and the script. Reordering them would
    // use members not yet built.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{path()};
    IslandStore islands{QStringLiteral("u1"), preferences};
    PinnedMutedStore pinned{preferences};
    std::shared_ptr<Script> script = std::make_shared<Script>();
    ChatListActions actions{islands, pinned, promptsOf(script)};
};

} // namespace

TEST_F(ChatListActionsTest, ASixthPinIsRefusedAndUnpinningAlwaysWorks)
{
    for (const char *id : {"c1", "c2", "c3", "c4", "c5"})
        runTask(actions.togglePinned(pinned.load(), QString::fromLatin1(id)));
    const PinnedMuted five = pinned.load();
    EXPECT_EQ(five.pinned.size(), 5);

    // A refusal gives back the very record passed in, so nothing changes for the list.
    EXPECT_EQ(runTask(actions.togglePinned(five, QStringLiteral("c6"))), five);
    EXPECT_EQ(script->snacks, QStringList{ChatListActions::kPinLimitText});
    // At five pins c3 can still be unpinned, which leaves four and makes room for c6 in the next
    // check.
    EXPECT_FALSE(runTask(actions.togglePinned(five, QStringLiteral("c3"))).isPinned("c3"));
    EXPECT_TRUE(runTask(actions.togglePinned(pinned.load(), QStringLiteral("c6"))).isPinned("c6"));

    // The list still shows four pins, but a merge has brought a fifth since.
    PinnedMuted shown = pinned.load();
    // `shown` now has c1, c2, c4 and c5 while the store also has c6. c7 passes the check on
    // `shown` and is refused by the store, so this covers the second message in togglePinned.
    shown.pinned.remove(QStringLiteral("c6"));
    script->snacks.clear();
    EXPECT_FALSE(runTask(actions.togglePinned(shown, QStringLiteral("c7"))).isPinned("c7"));
    EXPECT_EQ(script->snacks, QStringList{ChatListActions::kPinLimitText});
}

TEST_F(ChatListActionsTest, ANewIslandForAChatStopsAtTenIslandsBesideTheSoloIsland)
{
    // Created first, so it sits at index 0 and islands[1] is the first ordinary one. Nine ordinary
    // islands follow, and the one made through the action is the tenth; the solo island does not
    // count towards the limit.
    runTask(islands.ensureSoloIsland());
    for (int i = 0; i < 9; ++i)
        addIsland(QStringLiteral("Остров %1").arg(i));
    const QString first = layout().islands[1].id;
    // c1 starts on another island, so the check on islandOfChat below proves a move and not just a
    // first placement.
    runTask(islands.assignChat(QStringLiteral("c1"), first));
    script->picked = ChatListActions::kNewIslandChoice;
    script->edit = IslandEdit{QStringLiteral("Дача"), QStringLiteral("🏡")};

    const std::optional<IslandLayout> tenth =
        runTask(actions.moveChatToIsland(layout(), QStringLiteral("c1")));
    ASSERT_TRUE(tenth.has_value());
    EXPECT_EQ(tenth->islands.last().title, QStringLiteral("Дача"));
    EXPECT_EQ(tenth->islandOfChat(QStringLiteral("c1")), tenth->islands.last().id);
    // The editor was opened once, with no current island, as it is for a new one.
    EXPECT_EQ(script->editorValues, QList<std::optional<Island>>{std::nullopt});
    EXPECT_TRUE(script->snacks.isEmpty());

    // Taken with ten islands in place. The script still picks "+" and fills in the editor, so the
    // refusal comes from the edit run by the store, and the layout must equal this one afterwards.
    const IslandLayout before = layout();
    EXPECT_FALSE(runTask(actions.moveChatToIsland(before, QStringLiteral("c2"))).has_value());
    EXPECT_EQ(script->snacks, QStringList{ChatListActions::kIslandLimitText});
    EXPECT_EQ(layout(), before);
}

TEST_F(ChatListActionsTest, ChatsMoveBetweenIslandsAndOutAsPicked)
{
    const QString work = addIsland(QStringLiteral("Работа"));
    const QString home = addIsland(QStringLiteral("Дом"));
    runTask(islands.assignChat(QStringLiteral("c1"), work));
    // Tells whether moveChatToIsland gave a layout to publish. Where the chat really is gets
    // checked separately against the store.
    const auto pick = [&](std::optional<QString> picked) {
        script->picked = std::move(picked);
        return runTask(actions.moveChatToIsland(layout(), QStringLiteral("c1"))).has_value();
    };
    EXPECT_FALSE(pick(std::nullopt)); // dismissed
    EXPECT_EQ(layout().islandOfChat(QStringLiteral("c1")), work);
    EXPECT_TRUE(pick(home));
    EXPECT_EQ(layout().islandOfChat(QStringLiteral("c1")), home);
    // An empty text is an answer, unlike none: the action gives a layout and the chat ends on no
    // island.
    EXPECT_TRUE(pick(QString())); // out of the islands
    EXPECT_EQ(layout().islandOfChat(QStringLiteral("c1")), std::nullopt);
}

TEST_F(ChatListActionsTest, RemovingAnIslandAsksOnlyWhenItHoldsChats)
{
    const QString empty = addIsland(QStringLiteral("Пусто"));
    const QString full = addIsland(QStringLiteral("Полный"));
    runTask(islands.assignChat(QStringLiteral("c1"), full));
    runTask(islands.assignChat(QStringLiteral("c2"), full));
    // One of the two chats is muted, so allMuted has to stay false.
    runTask(pinned.setMuted({QStringLiteral("c1")}, true));
    const IslandMenu menu = ChatListActions::islandMenu(layout(), pinned.load(), full);
    EXPECT_EQ(menu.chats, QStringList({"c1", "c2"}));
    EXPECT_FALSE(menu.allMuted);

    // With "no" as the answer, removing the empty island can succeed only if no question is asked.
    script->confirm = false;
    EXPECT_TRUE(runTask(actions.removeIsland(*layout().islandById(empty), 0)).has_value());
    EXPECT_EQ(script->questions, 0);
    EXPECT_FALSE(runTask(actions.removeIsland(*layout().islandById(full), 2)).has_value());
    EXPECT_EQ(script->questions, 1);
    EXPECT_NE(layout().islandById(full), nullptr);

    script->confirm = true;
    const IslandLayout after = *runTask(actions.removeIsland(*layout().islandById(full), 2));
    EXPECT_TRUE(after.islands.isEmpty());
    // The chat's place goes with the island, so no chat is left pointing at an id that no longer
    // exists.
    EXPECT_FALSE(after.islandOfChat(QStringLiteral("c1")).has_value());
}

TEST_F(ChatListActionsTest, TheChatsForYourselfKeepTheirLimitsAndTheLastOneStays)
{
    runTask(islands.ensureSoloIsland());
    for (const char *id : {"n1", "n2", "n3"})
        runTask(islands.putSoloChat(QString::fromLatin1(id), QStringLiteral("Заметки"), {}));
    // Only the number matters to roomForSoloChat, so the three chats stored above play no part
    // here.
    EXPECT_TRUE(actions.roomForSoloChat(19));
    EXPECT_FALSE(actions.roomForSoloChat(20));
    EXPECT_EQ(script->snacks, QStringList{ChatListActions::kSoloChatLimitText});

    QStringList deleted;
    QStringList failing{QStringLiteral("n2")};
    int refreshes = 0;
    // Stands in for deleteChatEverywhere: fails for the ids in `failing` and records the others.
    // It captures locals by reference, which holds because runTask finishes each action before
    // they go.
    const DeleteSoloChatEverywhere deleteChat = [&](QString chatId, bool) -> QCoro::Task<bool> {
        if (failing.contains(chatId))
            co_return false;
        deleted.append(chatId);
        co_return true;
    };
    const auto refresh = [&refreshes] { ++refreshes; };

    script->snacks.clear();
    // A count of 1 is refused although the store holds three: the action goes by the count it is
    // given. Neither deleteChat nor refresh runs.
    EXPECT_FALSE(
        runTask(actions.deleteSoloChat(1, "n1", "Заметки", deleteChat, refresh)).has_value());
    EXPECT_EQ(script->snacks, QStringList{ChatListActions::kLastSoloChatText});
    EXPECT_TRUE(deleted.isEmpty());

    // Of three, one cannot go: the island stays on with it.
    script->snacks.clear();
    // n1 and n3 go and n2 fails, so one entry is left and the message counts 1.
    runTask(actions.turnOffSoloIsland({"n1", "n2", "n3"}, deleteChat, refresh));
    EXPECT_EQ(script->snacks,
              QStringList{QStringLiteral("Не удалось удалить чатов: 1. Попробуйте ещё раз")});
    EXPECT_NE(layout().soloIsland(), nullptr);
    EXPECT_EQ(layout().soloChats.size(), 1);
    // One call for the whole run, made despite the failure; the refused deletion above added none.
    EXPECT_EQ(refreshes, 1);

    failing.clear();
    runTask(actions.turnOffSoloIsland({"n2"}, deleteChat, refresh));
    EXPECT_EQ(layout().soloIsland(), nullptr);
    EXPECT_TRUE(layout().soloChats.isEmpty());
    // n2 comes last because its first attempt failed and was not recorded.
    EXPECT_EQ(deleted, QStringList({"n1", "n3", "n2"}));
}

TEST_F(ChatListActionsTest, EditingAChatForYourselfStartsFromItsEntry)
{
    runTask(islands.putSoloChat(QStringLiteral("n1"), QStringLiteral("Покупки"), "🛒"));
    // No emoji in the answer has to clear the stored one, while the editor must still have been
    // opened with it.
    script->edit = IslandEdit{QStringLiteral("Списки"), std::nullopt};
    const IslandLayout edited = *runTask(actions.editSoloChat(layout(), QStringLiteral("n1")));
    EXPECT_EQ(*edited.soloChats.find(QStringLiteral("n1")),
              (SoloChatEntry{QStringLiteral("Списки"), std::nullopt}));
    EXPECT_EQ(script->editorTitles.last(), QStringLiteral("Чат"));
    EXPECT_EQ(script->editorValues.last()->emoji, QStringLiteral("🛒"));

    // n2 has no entry, so the editor opens with the default title.
    runTask(actions.editSoloChat(layout(), QStringLiteral("n2")));
    EXPECT_EQ(script->editorValues.last()->title, QStringLiteral("Заметки"));
}

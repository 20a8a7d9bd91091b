// The islands store on a real preferences file: its limits, the operations that must leave the
// layout alone, the tolerant reading, the order of concurrent changes and who is told of a write.

#include "app/chats/islands/island_store.h"

#include "app/chats/islands/layout_edited_notifier.h"
#include "app/core/crash_log.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Gives each test its own preferences file and store, and a spy that counts the signals sent for
// writes.
class IslandStoreTest : public ::testing::Test
{
protected:
    // Members are built in this order, and each needs the ones before: the folder holds the file,
    // and the store uses the preferences.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("preferences.json"))};
    IslandStore store{QStringLiteral("acc-1"), preferences};
    // The notifier is shared by the process, so the spy hears all edits, those of a test's own
    // setup included; tests clear it before they count.
    QSignalSpy edited{&layoutEditedNotifier(), &LayoutEditedNotifier::edited};

    QStringList titles(const IslandLayout &layout) const
    {
        QStringList list;
        for (const Island &island : layout.islands)
            list.append(island.title);
        return list;
    }
};

} // namespace

// Fills the layout to its limit, checks that refused operations return it unchanged without a
// signal, then takes it apart again.
TEST_F(IslandStoreTest, KeepsTenUserIslandsBesidesTheSoloOneAndLeavesItAlone)
{
    runTask(store.ensureSoloIsland());
    for (int i = 1; i <= IslandLayout::kIslandLimit; ++i)
        runTask(store.addIsland(QStringLiteral("Остров %1").arg(i), std::nullopt));
    const IslandLayout full = store.load();
    // Ten user islands and the solo one, which was added first and so stands at the front.
    ASSERT_EQ(full.islands.size(), 11);
    EXPECT_TRUE(full.islandLimitReached());
    EXPECT_EQ(full.islands.front().title, IslandLayout::kSoloTitle);
    EXPECT_TRUE(full.islands.front().solo);
    EXPECT_EQ(full.islands[1].id.size(), 8);
    EXPECT_NE(full.islands[1].id, full.islands[2].id);
    // Forgets the signals of the eleven writes above, so that the count below covers only the
    // refused operations.
    edited.clear();

    const QString solo = full.islands.front().id;
    const QString first = full.islands[1].id;
    EXPECT_EQ(runTask(store.addIsland(QStringLiteral("Лишний"), std::nullopt)), full);
    EXPECT_EQ(runTask(store.removeIsland(solo)), full);
    // The solo island exists but takes no assigned chats; the next call names an island that does
    // not exist. Both are declined in the same way.
    EXPECT_EQ(runTask(store.assignChat(QStringLiteral("c1"), solo)), full);
    EXPECT_EQ(runTask(store.assignChat(QStringLiteral("c1"), QStringLiteral("nowhere"))), full);
    EXPECT_EQ(runTask(store.unassignChat(QStringLiteral("c1"))), full);
    EXPECT_EQ(runTask(store.ensureSoloIsland()), full);
    EXPECT_EQ(edited.size(), 0) << "nothing was written";

    runTask(store.assignChat(QStringLiteral("c1"), first));
    runTask(store.assignChat(QStringLiteral("c2"), first));
    runTask(store.putSoloChat(QStringLiteral("n1"), QStringLiteral("Покупки"), QStringLiteral("")));
    // Removes the solo island and the title just stored, leaving the ten user islands and the two
    // chat entries.
    IslandLayout off = runTask(store.turnOffIsland());
    EXPECT_EQ(off.soloIsland(), nullptr);
    EXPECT_TRUE(off.soloChats.isEmpty());
    EXPECT_EQ(off.islandOfChat(QStringLiteral("c1")), first) << "the chats keep their islands";

    // Ten less one leaves nine, below the limit again. Both chats were on this island, so their
    // entries go with it.
    IslandLayout removed = runTask(store.removeIsland(first));
    EXPECT_EQ(removed.islands.size(), 9);
    EXPECT_TRUE(removed.chats.isEmpty());
    EXPECT_FALSE(removed.islandLimitReached());
    // Shows that the returned layout is also what was stored, after a full trip through JSON.
    EXPECT_EQ(store.load(), removed);
}

// Follows one island through its changes and counts which of them are announced.
TEST_F(IslandStoreTest, RenamesCollapsesAssignsAndPrunesWithCollapsingKeptLocal)
{
    const QString sea =
        runTask(store.addIsland(QStringLiteral("Море"), QStringLiteral("🌊"))).islands[0].id;
    runTask(store.assignChat(QStringLiteral("c1"), sea));
    runTask(store.assignChat(QStringLiteral("c2"), sea));
    edited.clear();

    IslandLayout collapsed = runTask(store.toggleCollapsed(sea));
    EXPECT_TRUE(collapsed.islands[0].collapsed);
    EXPECT_EQ(edited.size(), 0) << "collapsing is never synced";
    // Reads from the preferences again: the flag is saved on this device although no signal was
    // sent.
    EXPECT_TRUE(store.load().islands[0].collapsed);

    // None clears the emoji given at creation, while the collapsed flag must survive the rename.
    IslandLayout renamed = runTask(store.renameIsland(sea, QStringLiteral("Океан"), std::nullopt));
    EXPECT_EQ(renamed.islands[0].title, QStringLiteral("Океан"));
    EXPECT_EQ(renamed.islands[0].emoji, std::nullopt);
    EXPECT_TRUE(renamed.islands[0].collapsed);

    // c1 is not listed and loses its entry; c9 is listed but has none, and pruning does not create
    // one.
    IslandLayout pruned = runTask(store.pruneChats({QStringLiteral("c2"), QStringLiteral("c9")}));
    EXPECT_EQ(pruned.chats.keys(), QStringList{QStringLiteral("c2")});
    // One signal for the rename and one for the prune; the collapse adds none.
    EXPECT_EQ(edited.size(), 2);
    runTask(store.pruneChats({QStringLiteral("c2")}));
    EXPECT_EQ(edited.size(), 2) << "a prune that drops nothing writes nothing";
}

TEST_F(IslandStoreTest, ChangesCalledTogetherApplyInCallOrderEachSeeingThePrevious)
{
    // The tasks are collected before any is awaited, so the changes are under way together. QCoro
    // tasks start when called, not when awaited.
    std::vector<QCoro::Task<IslandLayout>> running;
    for (int i = 0; i < 4; ++i)
        running.push_back(store.addIsland(QStringLiteral("%1").arg(i), std::nullopt));
    // Generated ids are never empty, so this matches no island and must return the layout as the
    // four adds left it.
    running.push_back(store.renameIsland(QString(), QStringLiteral("никто"), std::nullopt));
    std::vector<IslandLayout> results;
    for (auto &task : running)
        results.push_back(runTask(std::move(task)));
    // The first result holds only its own island and the fourth holds all four, so each change
    // started from the one before.
    EXPECT_EQ(titles(results[0]), QStringList{QStringLiteral("0")});
    EXPECT_EQ(titles(results[3]), (QStringList{QStringLiteral("0"), QStringLiteral("1"),
                                               QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(results[4], results[3]);
    EXPECT_EQ(store.load(), results[3]);
}

// Reads a layout with a flaw in almost each part, then one cut off in the middle, which changes
// must leave untouched.
TEST_F(IslandStoreTest, ReadsStoredLayoutsTolerantlyAndNeverWritesOverOneItCannotRead)
{
    const QString stored = QStringLiteral(R"({"islands":[
        {"id":"s1","title":"Мой","solo":true},
        {"id":"","title":"без id"},
        {"id":"a","title":"","emoji":""},
        {"id":"s2","title":"Второй solo","solo":true},
        {"id":"b","title":5},
        {"id":"c","title":"C","collapsed":"yes"}],
      "chats":{"x":"a","y":7,"z":"gone"},
      "soloChats":{"n1":{"title":"Дом","emoji":""},"n2":{"title":""}}})");
    runTask(preferences.setString(store.key(), stored));
    const IslandLayout layout = store.load();
    // Three of six islands remain: s1, a with its empty title, and c. The empty id and the numeric
    // title are refused, and s2 is a second solo island.
    EXPECT_EQ(titles(layout), (QStringList{QStringLiteral("Мой"), QString(), QStringLiteral("C")}));
    EXPECT_EQ(layout.islands[1].emoji, std::nullopt);
    EXPECT_FALSE(layout.islands[2].collapsed);
    // y is dropped because its value is a number; z stays in the map, though islandOfChat finds no
    // island for it.
    EXPECT_EQ(layout.chats.keys(), (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
    EXPECT_EQ(layout.islandOfChat(QStringLiteral("z")), std::nullopt);
    EXPECT_EQ(layout.soloChats.keys(), QStringList{QStringLiteral("n1")});
    EXPECT_EQ(layout.soloChats.find(QStringLiteral("n1"))->emoji, std::nullopt);

    // Ends inside the chats object, so the parse fails as a whole and even the complete island
    // before it is not used.
    const QString damaged =
        QStringLiteral(R"({"islands":[{"id":"a","title":"Работа"}],"chats":{"c1")");
    runTask(preferences.setString(store.key(), damaged));
    edited.clear();
    // The empty layout returned here means the edit did not run; the stored text is compared with
    // the damaged one below.
    EXPECT_TRUE(runTask(store.addIsland(QStringLiteral("Новый"), std::nullopt)).isEmpty());
    EXPECT_TRUE(runTask(store.assignChat(QStringLiteral("c2"), QStringLiteral("a"))).isEmpty());
    EXPECT_FALSE(store.read().readable);
    EXPECT_EQ(preferences.getString(store.key()), damaged);
    EXPECT_EQ(edited.size(), 0);
    // Waits for pending records to be written before the log is read.
    runTask(CrashLog::drained());
    const auto records = CrashLog().readAll();
    // Two changes met the damaged value, but it is reported once; plain reads do not report it.
    EXPECT_EQ(std::count_if(records.cbegin(), records.cend(),
                            [](const CrashRecord &record) {
                                return record.error.startsWith(
                                    QStringLiteral("раскладка островов"));
                            }),
              1);

    // Clearing makes the value a missing one, which is readable, so the same add that was refused
    // now goes through.
    runTask(store.clearAll());
    EXPECT_EQ(preferences.getString(store.key()), std::nullopt);
    EXPECT_EQ(titles(runTask(store.addIsland(QStringLiteral("Новый"), std::nullopt))),
              QStringList{QStringLiteral("Новый")});
}

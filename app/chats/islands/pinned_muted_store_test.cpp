// The device's pinned and muted chats on a real preferences file: the pin limit, the sharing
// between accounts and the prune that touches only one account's chats, and lists that cannot
// be read.

#include "app/chats/islands/pinned_muted_store.h"

#include "app/chats/islands/layout_edited_notifier.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Members are built in this order and destroyed in reverse: path() needs the folders, the store
// needs the preferences. The spy listens to the shared notifier, so it also counts signals caused
// by a second store in the same test.
class PinnedMutedStoreTest : public ::testing::Test
{
protected:
    QString path() const
    {
        return QDir(folders.root()).filePath(QStringLiteral("preferences.json"));
    }

    kiveta::testing::TempAppFolders folders;
    Preferences preferences{path()};
    PinnedMutedStore store{preferences};
    QSignalSpy edited{&layoutEditedNotifier(), &LayoutEditedNotifier::edited};
};

QStringList ids(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

} // namespace

TEST_F(PinnedMutedStoreTest, PinsUpToFiveAndAlwaysUnpins)
{
    // Each toggle is run to its end before the next one, so the pins are stored in the order c1 to
    // c5.
    for (const QString &id : ids({"c1", "c2", "c3", "c4", "c5"}))
        runTask(store.togglePinned(id));
    const PinnedMuted five = store.load();
    EXPECT_EQ(five.pinned.ids(), ids({"c1", "c2", "c3", "c4", "c5"}));
    EXPECT_FALSE(five.canPin(QStringLiteral("c6")));
    // A chat that is already pinned passes canPin() at the limit, since its toggle is an unpin.
    EXPECT_TRUE(five.canPin(QStringLiteral("c3")));
    // The five pins above each gave a signal; clearing the spy leaves only those of the steps that
    // follow.
    edited.clear();
    EXPECT_EQ(runTask(store.togglePinned(QStringLiteral("c6"))), five);
    EXPECT_EQ(edited.size(), 0);

    const PinnedMuted four = runTask(store.togglePinned(QStringLiteral("c3")));
    EXPECT_EQ(four.pinned.ids(), ids({"c1", "c2", "c4", "c5"}));
    // Unpinning c3 freed a place. c6 goes to the end and does not take over the position c3 had.
    EXPECT_EQ(runTask(store.togglePinned(QStringLiteral("c6"))).pinned.ids(),
              ids({"c1", "c2", "c4", "c5", "c6"}));
    // One signal for the unpin of c3 and one for the pin of c6; the refused pin gave none.
    EXPECT_EQ(edited.size(), 2);
    EXPECT_EQ(preferences.getStringList(PinnedMutedStore::kPinnedKey),
              ids({"c1", "c2", "c4", "c5", "c6"}));
}

TEST_F(PinnedMutedStoreTest, AccountsShareTheListsAndPruneOnlyTheirOwnChats)
{
    // Two accounts signed in one after the other, each with a store of its own.
    runTask(store.togglePinned(QStringLiteral("anna-1")));
    runTask(store.setMuted(ids({"anna-1", "anna-2"}), true));
    const PinnedMutedStore other(preferences);
    runTask(other.togglePinned(QStringLiteral("boris-1")));
    runTask(other.toggleMuted(QStringLiteral("boris-2")));
    // A second Preferences object on the same path reads the file itself, so this checks what was
    // saved and not what the first object holds in memory.
    EXPECT_EQ(Preferences(path()).getStringList(PinnedMutedStore::kMutedKey),
              ids({"anna-1", "anna-2", "boris-2"}));

    // Boris's refresh knows his chats only: Anna's pins stay although his list lacks them.
    PinnedMuted pruned = runTask(other.prune(ids({"boris-1", "boris-2"}), ids({"boris-1"})));
    EXPECT_EQ(pruned.pinned.ids(), ids({"anna-1", "boris-1"}));
    EXPECT_EQ(pruned.muted.ids(), ids({"anna-1", "anna-2"}));
    // Anna's wipe removes her chats and nothing of his.
    pruned = runTask(store.prune(ids({"anna-1", "anna-2"}), {}));
    EXPECT_EQ(pruned.pinned.ids(), ids({"boris-1"}));
    EXPECT_TRUE(pruned.muted.isEmpty());
    EXPECT_EQ(store.load(), pruned);

    edited.clear();
    // boris-1 is pinned but not muted, so unmuting it leaves both lists equal to the stored ones,
    // as does forgetting an unknown id.
    runTask(store.setMuted(ids({"boris-1"}), false));
    runTask(store.forgetChat(QStringLiteral("nobody")));
    EXPECT_EQ(edited.size(), 0) << "changes that change nothing write nothing";
    EXPECT_TRUE(runTask(store.forgetChat(QStringLiteral("boris-1"))).pinned.isEmpty());
}

TEST_F(PinnedMutedStoreTest, AListThatCannotBeReadStaysWhileTheOtherOneChanges)
{
    // A plain string under the list's key makes the list read fail while the value itself stays
    // available through getString().
    runTask(preferences.setString(PinnedMutedStore::kPinnedKey, QStringLiteral("c1,c2")));
    runTask(store.toggleMuted(QStringLiteral("c1")));
    const PinnedMuted after = runTask(store.togglePinned(QStringLiteral("c3")));
    // The pin of c3 was computed and then dropped, so the result shows the empty list that stands
    // for the unreadable one.
    EXPECT_TRUE(after.pinned.isEmpty());
    EXPECT_EQ(after.muted.ids(), ids({"c1"}));
    EXPECT_EQ(preferences.getString(PinnedMutedStore::kPinnedKey), QStringLiteral("c1,c2"));
    EXPECT_FALSE(store.read().pinnedReadable);
    // This edit would empty both lists. That c1 is still muted afterwards shows that nothing of it
    // was written, not even to the readable list.
    std::function<std::optional<PinnedMuted>(const PinnedMuted &)> merge = [](const PinnedMuted &) {
        return PinnedMuted{};
    };
    EXPECT_EQ(runTask(store.edit(merge, false)), std::nullopt) << "a merge skips it for the run";
    EXPECT_EQ(store.load().muted.ids(), ids({"c1"}));

    // Removing the preference ends the unreadable state: a missing list counts as empty, so the
    // next pin is stored.
    runTask(store.clearAll());
    EXPECT_EQ(runTask(store.togglePinned(QStringLiteral("c3"))).pinned.ids(), ids({"c3"}));
}

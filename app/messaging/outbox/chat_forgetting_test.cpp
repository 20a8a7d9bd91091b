// Forgetting one chat against the local backend: its queued messages, history, archive entries
// and per-chat preferences go, and another chat keeps all of its own.

#include "app/messaging/outbox/chat_forgetting.h"

#include "app/messaging/archive/archive_test_support.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// Only the id and the group vary, so a test can tell entries apart by those two alone.
OutboxEntry queued(const QString &id, const QString &groupId)
{
    OutboxEntry entry;
    entry.id = id;
    entry.groupId = groupId;
    entry.epoch = 1;
    entry.created = fromMillis(1'700'000'000'000);
    entry.payload.text = QStringLiteral("в очереди");
    entry.ciphertext = QByteArray(48, 'c');
    return entry;
}

ChatRecord known(const char *id)
{
    ChatRecord chat;
    chat.id = QString::fromLatin1(id);
    chat.title = chat.id;
    return chat;
}

} // namespace

TEST(ChatForgettingTest, AForgottenChatLeavesNothingBehindAndTheOthersKeepTheirs)
{
    BackendFixture backend;
    ArchiveDevice device(backend, backend.registerAccount().session);
    Preferences &preferences = device.signedIn.preferences();
    const QString account = device.signedIn.userId();
    // The forgetting works through these stores, and the test fills the same ones, so both sides
    // act on one set of preferences. The null member is the receipt controller; forgetChatLocally
    // skips that step when there is none.
    const ChatForgetting forgetting{device.store,
                                    ReadCursorStore(account, preferences),
                                    nullptr,
                                    PinnedMutedStore(preferences),
                                    IslandStore(account, preferences),
                                    DraftStore(preferences, account, device.signedIn.storage()),
                                    KnownChatsStore(account, preferences)};
    const QString gone = QStringLiteral("g1");
    const QString kept = QStringLiteral("g2");

    runTask(device.store.appendHistoryPage(textMessages(gone, 1, 3)));
    runTask(device.store.appendHistoryPage(textMessages(kept, 1, 2)));
    runTask(device.store.appendOutbox(queued(QString(32, QLatin1Char('a')), gone)));
    runTask(device.store.appendOutbox(queued(QString(32, QLatin1Char('b')), kept)));
    // Both chats get the same state, so any difference after the call comes from the forgetting.
    for (const QString &chat : {gone, kept}) {
        runTask(forgetting.readCursors.update(chat, 2));
        runTask(forgetting.pinnedMuted.togglePinned(chat));
        runTask(forgetting.pinnedMuted.toggleMuted(chat));
        // forgetting is const, so the draft is saved through a copy of its store;
        // forgetChatLocally works on a copy in the same way.
        DraftStore drafts = forgetting.drafts;
        runTask(drafts.saveDraft(chat, ChatDraft{.text = QStringLiteral("черновик")}));
    }
    const QString island =
        runTask(forgetting.islands.addIsland(QStringLiteral("Работа"), std::nullopt)).islands[0].id;
    // Both chats share one island, so forgetting one must take out that chat's assignment and
    // leave the island to the other.
    runTask(forgetting.islands.assignChat(gone, island));
    runTask(forgetting.islands.assignChat(kept, island));
    runTask(forgetting.knownChats.save({known("g1"), known("g2")}));

    const ForgottenChat forgotten = runTask(forgetting.forgetChatLocally(gone));

    // Counts history only: the three stored messages are included, the queued one that was also
    // removed is not.
    EXPECT_EQ(forgotten.removedMessages, 3);
    const QList<OutboxEntry> left = runTask(device.store.outboxEntries());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].groupId, kept);
    EXPECT_TRUE(runTask(device.store.storedSeqs(gone)).isEmpty());
    EXPECT_EQ(runTask(device.store.storedSeqs(kept)), QList<qint64>({1, 2}));
    // The archive is checked apart from the history, since its entries go by the seqs that were
    // collected before the history was deleted.
    EXPECT_TRUE(device.archivedSeqs(gone).isEmpty());
    EXPECT_EQ(device.archivedSeqs(kept), QList<qint64>({1, 2}));

    // Comparing the whole map shows that the forgotten chat has no cursor at all, not one set back
    // to 0.
    EXPECT_EQ(forgotten.readCursors, (CursorMap{{kept, 2}}));
    EXPECT_EQ(forgotten.pinnedMuted.pinned.ids(), QStringList{kept});
    EXPECT_EQ(forgotten.pinnedMuted.muted.ids(), QStringList{kept});
    EXPECT_FALSE(forgotten.islands.islandOfChat(gone).has_value());
    EXPECT_EQ(forgotten.islands.islandOfChat(kept), island);
    // Drafts are not part of the returned result, so they are read back from the store.
    DraftStore drafts = forgetting.drafts;
    EXPECT_FALSE(runTask(drafts.readDraft(gone)).has_value());
    EXPECT_TRUE(runTask(drafts.readDraft(kept)).has_value());
    ASSERT_EQ(forgotten.knownChats.size(), 1);
    EXPECT_EQ(forgotten.knownChats[0].id, kept);
}

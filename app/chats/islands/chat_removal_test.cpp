// Leaving and deleting chats from the chat list against the local backend: a group is left on
// the server before anything here is forgotten, a refusal keeps it all, and a direct chat stays
// hidden up to the messages known.

#include "app/chats/islands/chat_list_actions.h"

#include "app/crypto/crypto_test_support.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// Runs the actions against a backend fixture with two people. What the device would forget, the
// read cursors and the refreshes are only recorded, so a test can tell which steps ran.
class ChatRemovalTest : public ::testing::Test
{
protected:
    ChatRemovalTest()
        : anna(backend)
        , boris(backend)
        , actions(IslandStore(anna.userId(), anna.device().preferences()),
                  PinnedMutedStore(anna.device().preferences()), prompts())
    {}

    // Called while `actions` is being built, before `snacks` exists. That works because the
    // callback only keeps `this` and touches the list when an action calls it later.
    ChatListPrompts prompts()
    {
        // Only the callbacks these tests need are set. Calling an empty std::function throws
        // std::bad_function_call, so an unexpected question would fail the test.
        ChatListPrompts prompts;
        prompts.confirmLeaveChat = [](GroupRecord, QString, bool) -> QCoro::Task<bool> {
            co_return true;
        };
        prompts.snackBar = [this](QString text) { snacks.append(text); };
        return prompts;
    }

    ChatRemoval removal()
    {
        // Filled by position, so the order has to follow the struct; the three empty callbacks are
        // set below.
        ChatRemoval removal{&anna.device().engine(),
                            anna.device().device().id,
                            KnownChatsStore(anna.userId(), anna.device().preferences()),
                            {},
                            {},
                            {}};
        removal.forgetChatLocally = [this](QString chatId) -> QCoro::Task<void> {
            forgotten.append(chatId);
            co_return;
        };
        removal.setReadCursor = [this](QString chatId, qint64 count) -> QCoro::Task<void> {
            cursors.insert(chatId, count);
            co_return;
        };
        removal.refreshChatList = [this] { ++refreshes; };
        return removal;
    }

    // Asks the server through Anna's client, so it shows her membership there whatever was
    // forgotten locally.
    bool listed(const QString &groupId)
    {
        const QList<GroupRecord> groups = runTask(GroupsApi(anna.device().client()).listGroups());
        return std::any_of(groups.begin(), groups.end(),
                           [&](const GroupRecord &group) { return group.id == groupId; });
    }

    // The backend has to come first, since both people are built on it and `actions` uses Anna's
    // device.
    BackendFixture backend;
    TestPerson anna;
    TestPerson boris;
    ChatListActions actions;
    QStringList snacks;
    QStringList forgotten;
    QMap<QString, qint64> cursors;
    int refreshes = 0;
};

} // namespace

TEST_F(ChatRemovalTest, AGroupIsLeftOnTheServerBeforeItIsForgottenHere)
{
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    // A copy with an id the server does not know makes leaving fail. One message appears and
    // nothing is forgotten.
    GroupRecord unknown = group;
    unknown.id = QStringLiteral("no-such-group");
    EXPECT_FALSE(runTask(actions.leaveChat(unknown, "Поход", false, [] { return 0; }, removal())));
    EXPECT_EQ(snacks.size(), 1);
    EXPECT_TRUE(forgotten.isEmpty());

    EXPECT_TRUE(runTask(actions.leaveChat(group, "Поход", false, [] { return 0; }, removal())));
    EXPECT_FALSE(listed(group.id));
    EXPECT_EQ(forgotten, QStringList{group.id});
    // Still 1 after two attempts, so the failed one did not refresh the list.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(ChatRemovalTest, ADeletedDirectChatStaysHiddenUpToTheMessagesKnown)
{
    const GroupRecord direct =
        runTask(anna.device().engine().createDirectChat(boris.userId())).group;
    // The 12 from hiddenPoint has to arrive twice: as hiddenUpTo in the known chats and as the
    // read cursor.
    EXPECT_TRUE(runTask(actions.leaveChat(direct, "Борис", false, [] { return 12; }, removal())));

    EXPECT_EQ(forgotten, QStringList{direct.id});
    // A second store on the same preferences reads the record back, which shows that it was saved.
    const QList<ChatRecord> known =
        KnownChatsStore(anna.userId(), anna.device().preferences()).load();
    ASSERT_EQ(known.size(), 1);
    EXPECT_EQ(known[0].hiddenUpTo, 12);
    EXPECT_TRUE(known[0].isDirect);
    EXPECT_EQ(cursors.value(direct.id), 12);
    // The chat itself stays on the server for the peer's next message.
    EXPECT_TRUE(listed(direct.id));
}

TEST_F(ChatRemovalTest, AChatForYourselfIsDeletedEverywhere)
{
    // deleteChatEverywhere asks no question itself, so the confirmation in the fixture plays no
    // part here.
    const GroupRecord notes = runTask(anna.device().engine().createSoloChat(std::nullopt));
    EXPECT_TRUE(runTask(actions.deleteChatEverywhere(notes, false, removal())));
    EXPECT_FALSE(listed(notes.id));
    EXPECT_EQ(forgotten, QStringList{notes.id});
}

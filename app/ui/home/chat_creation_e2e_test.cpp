// Starting chats from the home screen against the real backend: what the user is told, when the
// chat list is refreshed and which chat opens.

#include "app/crypto/crypto_test_support.h"
#include "app/server/api_failure.h"
#include "app/testing/run_task.h"
#include "app/ui/home/chat_creation.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestPerson;

namespace {

// Plays the home screen: it records what the hooks are told and lets a test set what they answer.
struct Screen
{
    bool shown = true;
    QStringList snacks;
    int refreshes = 0;
    QList<GroupRecord> opened;
    qsizetype soloChats = 0;

    // The hooks capture this object and the engine by reference, so both must outlive the
    // ChatCreation built from them, and the Screen must not be moved.
    ChatCreationHooks hooks(GroupEngine &engine)
    {
        return {[&engine]() -> GroupEngine & { return engine; },
                [this] { return shown; },
                [this](QString text) { snacks.append(text); },
                [this] { ++refreshes; },
                [this](GroupRecord chat) -> QCoro::Task<void> {
                    opened.append(chat);
                    co_return;
                },
                [this] { return soloChats; }};
    }
};

class ChatCreationActionsTest : public ::testing::Test
{
protected:
    kiveta::testing::BackendFixture backend;
};

TEST_F(ChatCreationActionsTest, ADirectChatOpensAndOnlyANewOneRefreshesTheList)
{
    TestPerson anna(backend), boris(backend);
    Screen screen;
    const ChatCreation creation(screen.hooks(anna.device().engine()));

    // Boris has no chat with Anna yet, so this call creates one and brings the single refresh.
    runTask(creation.startDirectChat(boris.userId()));
    ASSERT_EQ(screen.opened.size(), 1);
    EXPECT_TRUE(screen.opened[0].isDirect);
    EXPECT_EQ(screen.refreshes, 1);
    EXPECT_TRUE(screen.snacks.isEmpty());

    // The second call finds the same chat: it is opened again under the same id.
    runTask(creation.startDirectChat(boris.userId()));
    ASSERT_EQ(screen.opened.size(), 2);
    EXPECT_EQ(screen.opened[1].id, screen.opened[0].id);
    EXPECT_EQ(screen.refreshes, 1) << "a reopened chat is listed already";

    // A person without packages: the server's reason; a screen gone by then hears nothing.
    const kiveta::testing::TestAccount absent = backend.registerAccount();
    // The server's refusal is shown as it is, without the prefix that other failures get.
    runTask(creation.startDirectChat(absent.session.userId));
    EXPECT_EQ(screen.snacks, QStringList{noKeyPackagesError().message});
    screen.shown = false;
    // Fails in the same way, but startDirectChat returns before the notice, so the count stays at
    // 1.
    runTask(creation.startDirectChat(absent.session.userId));
    EXPECT_EQ(screen.snacks.size(), 1);
    EXPECT_EQ(screen.opened.size(), 2);
}

TEST_F(ChatCreationActionsTest, ChatsForYourselfStopAtTheLimitAndTellWhyTheyFailed)
{
    TestPerson alone(backend);
    Screen screen;
    const ChatCreation creation(screen.hooks(alone.device().engine()));

    // One below the limit, so the chat is made. The number is only what the hook reports; it
    // doesn't follow the chats on the backend.
    screen.soloChats = 19;
    runTask(creation.addSoloChat());
    EXPECT_EQ(screen.refreshes, 1);
    // The backend itself holds one chat, which shows that the request went through.
    EXPECT_EQ(runTask(GroupsApi(alone.device().client()).listGroups()).size(), 1);

    screen.soloChats = 20;
    runTask(creation.addSoloChat());
    EXPECT_EQ(screen.snacks, QStringList{QStringLiteral("Больше 20 чатов на острове не завести")});
    EXPECT_EQ(screen.refreshes, 1);

    // Makes the next creation fail on the server, to reach the failure branch.
    backend.call("POST", QStringLiteral("/_test/faults"),
                 {{"path", "/groups"}, {"method", "POST"}, {"status", 400}});
    // Called directly, so the limit check in addSoloChat is passed by although the count still
    // stands at 20.
    EXPECT_FALSE(runTask(creation.createSoloChatGroup()));
    // The limit notice from before and the one for this failure.
    ASSERT_EQ(screen.snacks.size(), 2);
    EXPECT_EQ(screen.refreshes, 1);
}

} // namespace

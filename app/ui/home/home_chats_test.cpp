/*
 * Exercises the chat list's two refresh timers, the one per chat and the open chat's, with no
 * server behind them. The session callback counts a call and then throws, so a refresh shows up as
 * asks and gets no further. Each test shortens one delay to 200 ms, triggers events and compares
 * the count before and after it runs out. A wait on a condition that is never true serves as a
 * plain pause.
 */
#include "app/ui/home/home_chats.h"

#include "app/core/app_exceptions.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Every chat refresh first asks for the session: the count of asks is the count of refreshes.
struct Counted
{
    int asks = 0;
};

QCoro::Task<SessionBundlePtr> noSession(std::shared_ptr<Counted> counted)
{
    ++counted->asks;
    throw SessionGone();
    // Never reached, but it makes this function a coroutine: the exception then ends up in the
    // returned task instead of leaving the call itself.
    co_return SessionBundlePtr();
}

} // namespace

TEST(HomeChatsTest, ABurstOfEventsRefreshesTheChatOnceAfterTheLastAndNeverTheOpenChat)
{
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.supportFolder()).filePath(QStringLiteral("p.json")));
    auto counted = std::make_shared<Counted>();
    HomeChatsSetup setup;
    setup.accountId = QStringLiteral("u1");
    setup.preferences = &preferences;
    setup.sessionBundle = [counted] { return noSession(counted); };
    setup.chatRefreshDelay = 200ms;
    HomeChats chats(std::move(setup));

    // Five events 50 ms apart take 250 ms, longer than the 200 ms delay, so a timer that was not
    // restarted would already have fired inside the loop.
    for (int event = 0; event < 5; ++event) {
        chats.noteNewMessage(QStringLiteral("c1"));
        chats.scheduleChatRefresh(QStringLiteral("c1"));
        waitUntil([] { return false; }, 50ms);
    }
    EXPECT_EQ(counted->asks, 0) << "each event starts the wait again";
    EXPECT_TRUE(waitUntil([&] { return counted->asks == 1; }, 2s));
    waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(counted->asks, 1);
    // The refresh failed at the session, so it took none of the five events out of the count.
    EXPECT_EQ(chats.state().newMessageCounts.value(QStringLiteral("c1")), 5);

    chats.setOpenChatId(QStringLiteral("c2"));
    chats.noteNewMessage(QStringLiteral("c2"));
    chats.scheduleChatRefresh(QStringLiteral("c2"));
    waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(counted->asks, 1) << "the open chat refreshes on its own timer";
    EXPECT_FALSE(chats.state().newMessageCounts.contains(QStringLiteral("c2")));
}

TEST(HomeChatsTest, TheOpenChatRefreshesOnceItsTimerEndsAndOnlyWhileItIsStillOpen)
{
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.supportFolder()).filePath(QStringLiteral("p.json")));
    auto counted = std::make_shared<Counted>();
    HomeChatsSetup setup;
    setup.accountId = QStringLiteral("u1");
    setup.preferences = &preferences;
    setup.sessionBundle = [counted] { return noSession(counted); };
    setup.openChatDelay = 200ms;
    HomeChats chats(std::move(setup));

    chats.restartOpenChatTimer();
    waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(counted->asks, 0) << "no chat is open";

    chats.setOpenChatId(QStringLiteral("c1"));
    chats.restartOpenChatTimer();
    waitUntil([] { return false; }, 120ms);
    chats.restartOpenChatTimer();
    // 240 ms after the first start but only 120 ms after the second: a wait still running from the
    // first would have ended.
    waitUntil([] { return false; }, 120ms);
    EXPECT_EQ(counted->asks, 0) << "the second start waits again";
    // One refresh asks twice: for the chat's read count, then for its last messages.
    EXPECT_TRUE(waitUntil([&] { return counted->asks == 2; }, 2s));
    waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(counted->asks, 2);

    chats.restartOpenChatTimer();
    chats.setOpenChatId(QStringLiteral("c2"));
    waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(counted->asks, 2) << "the chat was closed before the timer ended";
}

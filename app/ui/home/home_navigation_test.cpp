/*
 * Drives HomeNavigation directly, with no widgets, and checks both what a section switch asks for
 * and the state it leaves behind. One test walks a single object through a table of steps; the
 * others make fresh objects for the order in which chats open and close and for the search text.
 */
#include "app/ui/home/home_navigation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiveta;

namespace {

const QString kTrip = QStringLiteral("trip");
const QString kHut = QStringLiteral("hut");

TEST(HomeNavigationTest, SectionSwitchesKeepTheShownChatAsideAndBringItBack)
{
    // One action with the answer it must give and both chat slots as they must stand afterwards.
    struct Step
    {
        const char *what;
        std::function<TabSwitch(HomeNavigation &)> act;
        TabSwitch asked;
        std::optional<QString> shown;
        std::optional<QString> remembered;
    };
    const auto tab = [](AppTab t) { return [t](HomeNavigation &nav) { return nav.selectTab(t); }; };
    const auto open = [](QString id) {
        return [id](HomeNavigation &nav) {
            // The result of openChat is dropped and an empty TabSwitch returned, so one comparison
            // serves both kinds of step.
            nav.openChat(id);
            return TabSwitch{};
        };
    };
    const std::vector<Step> steps = {
        {"settings with nothing open", tab(AppTab::settings), {}, {}, {}},
        {"back to the chats", tab(AppTab::chats), {}, {}, {}},
        {"a chat opens", open(kTrip), {}, kTrip, {}},
        {"the chats again change nothing", tab(AppTab::chats), {}, kTrip, {}},
        {"leaving keeps the chat aside", tab(AppTab::info), {.closeChat = true}, {}, kTrip},
        {"between other sections it stays aside", tab(AppTab::settings), {}, {}, kTrip},
        {"returning opens it again", tab(AppTab::chats), {.reopenChat = kTrip}, {}, {}},
        {"a second chat opens", open(kHut), {}, kHut, {}},
        {"leaving keeps the second", tab(AppTab::settings), {.closeChat = true}, {}, kHut},
    };
    // Every step runs on this one object, so a row starts from the state the row before it left
    // and the order of the table matters.
    HomeNavigation nav;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.act(nav), step.asked);
        EXPECT_EQ(nav.shownChat(), step.shown);
        EXPECT_EQ(nav.rememberedChat(), step.remembered);
    }
    EXPECT_TRUE(nav.visited(AppTab::info) && nav.visited(AppTab::settings));
    EXPECT_FALSE(nav.visited(AppTab::map));
}

TEST(HomeNavigationTest, OpeningTheShownChatDoesNothingAndAClosedPageClearsOnlyItsOwnChat)
{
    HomeNavigation nav;
    EXPECT_TRUE(nav.openChat(kTrip));
    EXPECT_FALSE(nav.openChat(kTrip));
    EXPECT_TRUE(nav.openChat(kHut));
    nav.chatClosed(kTrip);
    EXPECT_EQ(nav.shownChat(), kHut) << "the page of the chat replaced went after the new one came";
    nav.chatClosed(kHut);
    EXPECT_EQ(nav.shownChat(), std::nullopt);
}

TEST(HomeNavigationTest, OnlyLeavingTheChatsClearsTheSearch)
{
    HomeNavigation nav;
    nav.setSearchText(QStringLiteral("ёж"));
    EXPECT_FALSE(nav.selectTab(AppTab::chats).clearSearch);
    EXPECT_EQ(nav.searchText(), QStringLiteral("ёж"));
    // The flag reports text that was there before the switch; the stored text is already empty
    // when selectTab returns.
    EXPECT_TRUE(nav.selectTab(AppTab::settings).clearSearch);
    EXPECT_EQ(nav.searchText(), QString());
}

} // namespace

/*
 * Checks the exact geometry that two frames give their child, on both sides of the width at which
 * each changes its arrangement. The frames are shown first so that every later resize or layout
 * change reaches the child at once.
 */
#include "app/ui/widgets/feed_layout_frame.h"
#include "app/ui/widgets/responsive_page_frame.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kiveta;

TEST(ResponsivePageFrameTest, CardFromWideWindowsFullAreaBelow)
{
    ResponsivePageFrame frame(new QLabel(QStringLiteral("страница")));
    frame.resize(1280, 720);
    frame.show();
    EXPECT_TRUE(frame.framed());
    EXPECT_EQ(frame.page()->geometry(), QRect(280, 16, 720, 688));
    // The narrowest framed width: 752 less two margins of 16 leaves exactly the full 720, and one
    // pixel less drops the card.
    frame.resize(752, 600);
    EXPECT_EQ(frame.page()->geometry(), QRect(16, 16, 720, 568));
    frame.resize(751, 600);
    EXPECT_FALSE(frame.framed());
    EXPECT_EQ(frame.page()->geometry(), QRect(0, 0, 751, 600));
}

TEST(FeedLayoutFrameTest, AColumnOnlyOnWideWindowsAndNotForTheFullLayout)
{
    auto *feed = new QLabel(QStringLiteral("лента"));
    FeedLayoutFrame frame(FeedLayout::center, feed);
    frame.resize(1280, 720);
    frame.show();
    // The column is 800 wide and centred: (1280 - 800) / 2 = 240.
    EXPECT_EQ(feed->geometry(), QRect(240, 0, 800, 720));
    frame.setLayout(FeedLayout::left);
    EXPECT_EQ(feed->geometry(), QRect(0, 0, 800, 720));
    frame.setLayout(FeedLayout::full);
    EXPECT_EQ(feed->geometry(), QRect(0, 0, 1280, 720));
    frame.setLayout(FeedLayout::center);
    // One pixel under the limit the column is gone even though the layout asks for it; at 960 it
    // returns with 80 on each side.
    frame.resize(959, 600);
    EXPECT_FALSE(frame.wide());
    EXPECT_EQ(feed->geometry(), QRect(0, 0, 959, 600));
    frame.resize(960, 600);
    EXPECT_EQ(feed->geometry(), QRect(80, 0, 800, 600));
}

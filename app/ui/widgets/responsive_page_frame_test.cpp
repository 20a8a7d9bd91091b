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
    frame.resize(752, 600);
    EXPECT_EQ(frame.page()->geometry(), QRect(16, 16, 720, 568));
    frame.resize(751, 600);
    EXPECT_FALSE(frame.framed());
    EXPECT_EQ(frame.page()->geometry(), QRect(0, 0, 751, 600));
}

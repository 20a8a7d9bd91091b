#include "app/ui/widgets/text_warm_up.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kiveta {
namespace {

// More turns of the event loop than there are fonts.
void turnTheLoop()
{
    for (int i = 0; i < 4 * TextWarmUp::fontCount(); ++i)
        QCoreApplication::processEvents();
}

TEST(TextWarmUpTest, DrawsEveryFontInLaterTurnsAndNoneAfterStop)
{
    TextWarmUp all;
    all.start();
    // Nothing inside start(): the caller is never held up.
    EXPECT_EQ(all.fontsDrawn(), 0);
    turnTheLoop();
    EXPECT_TRUE(all.finished());
    EXPECT_EQ(all.fontsDrawn(), TextWarmUp::fontCount());

    TextWarmUp stoppedAtOnce;
    stoppedAtOnce.start();
    stoppedAtOnce.stop();
    turnTheLoop();
    EXPECT_EQ(stoppedAtOnce.fontsDrawn(), 0);

    TextWarmUp stoppedMidway;
    stoppedMidway.start();
    QCoreApplication::processEvents();
    const int drawnAtStop = stoppedMidway.fontsDrawn();
    ASSERT_GT(drawnAtStop, 0);
    ASSERT_LT(drawnAtStop, TextWarmUp::fontCount());
    stoppedMidway.stop();
    EXPECT_TRUE(stoppedMidway.finished());
    turnTheLoop();
    EXPECT_EQ(stoppedMidway.fontsDrawn(), drawnAtStop);
}

} // namespace
} // namespace kiveta

/*
 * Checks the ladder twice: with a fake resize that returns blocks of scripted sizes, to see which
 * step wins and what each was asked for, and with the default one on a noisy picture, to see that
 * a real JPEG ends up under the limit.
 */
#include "app/ui/groups/avatar_shrinking.h"

#include "app/testing/run_task.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using kiveta::testing::runTask;

TEST(AvatarShrinking, TheFirstStepUnderTheLimitWins)
{
    struct Case
    {
        const char *name;
        // The size each step of the ladder gives, in order; -1: the picture does not decode.
        std::vector<qsizetype> sizes;
        // Index in kAvatarLadder of the step whose bytes come back.
        std::optional<int> chosen;
    };
    const Case cases[] = {
        {"first step fits", {98'304}, 0},
        {"second step fits", {120'000, 90'000}, 1},
        {"last step fits", {200'000, 150'000, 120'000, 60'000}, 3},
        {"nothing fits", {200'000, 150'000, 120'000, 98'305}, std::nullopt},
        {"undecodable", {-1}, std::nullopt},
    };
    for (const Case &c : cases) {
        std::vector<AvatarStep> asked;
        AvatarResize resize = [&](QByteArray, int quality,
                                  int side) -> QCoro::Task<std::optional<QByteArray>> {
            // The number of earlier calls is the index of this step, so a case must list a size
            // for each step it reaches.
            const qsizetype size = c.sizes[asked.size()];
            asked.push_back({side, quality});
            if (size < 0)
                co_return std::nullopt;
            // asked already counts this call, hence the minus one: the second step fills its block
            // with '1', and the first byte of the result then tells which step won.
            co_return QByteArray(size, char('0' + asked.size() - 1));
        };
        const std::optional<QByteArray> avatar = runTask(shrinkAvatar("cropped", resize));
        if (c.chosen) {
            ASSERT_TRUE(avatar) << c.name;
            EXPECT_EQ(avatar->front(), char('0' + *c.chosen)) << c.name;
        } else {
            EXPECT_FALSE(avatar) << c.name;
        }
        // Equal counts show that the walk stopped right at the winning or undecodable step: the
        // sizes 120,000 and 90,000 must take exactly two calls.
        EXPECT_EQ(asked.size(), c.sizes.size()) << c.name;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].shortSide, kAvatarLadder[i].shortSide) << c.name;
            EXPECT_EQ(asked[i].quality, kAvatarLadder[i].quality) << c.name;
        }
    }
}

TEST(AvatarShrinking, ANoisyPhotoIsBroughtUnderTheLimitAsAJpeg)
{
    QImage noise(1200, 900, QImage::Format_RGB32);
    // The fixed seed repeats the same noise on every run, and random pixels compress badly, which
    // makes the limit hard to meet.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");

    const std::optional<QByteArray> avatar = runTask(shrinkAvatar(png));
    ASSERT_TRUE(avatar);
    EXPECT_LE(avatar->size(), kAvatarLimitBytes);
    const QImage decoded = QImage::fromData(*avatar, "JPG");
    EXPECT_FALSE(decoded.isNull());
    // No step has a short side over 512, so this holds whichever one won.
    EXPECT_LE(std::min(decoded.width(), decoded.height()), 512);
    EXPECT_FALSE(runTask(shrinkAvatar("not a picture")));
}

} // namespace
} // namespace kiveta

/*
 * Pins the results of the avatar drawing helpers with fixed tables and with a striped photo whose
 * pixels show what was cropped and masked.
 */
#include "app/ui/widgets/avatar/avatar_look.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kiveta;

TEST(AvatarLookTest, TheColourOfASeedIsFixedAcrossRunsAndCoversThePalette)
{
    // Pinned values: a per-process seeded hash would give other colours in the next run.
    const struct
    {
        // The first six rows follow the palette's order, so each colour appears. The empty seed
        // hashes to the start value 2166136261, and its remainder by 6 is 1, the second colour.
        QString seed;
        QColor colour;
    } cases[] = {
        {QStringLiteral("Маша"), QColor(211, 138, 115)},
        {QString(), QColor(235, 203, 139)},
        {QStringLiteral("u-1"), QColor(163, 190, 140)},
        {QStringLiteral("u-2"), QColor(182, 144, 175)},
        {QStringLiteral("u-3"), QColor(136, 192, 208)},
        {QStringLiteral("alice"), QColor(129, 161, 193)},
        {QStringLiteral("chat:42"), QColor(129, 161, 193)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(avatarColorFor(c.seed), c.colour) << c.seed.toStdString();
}

TEST(AvatarLookTest, TheInitialIsTheFirstGraphemeInUpperCase)
{
    const struct
    {
        // Covers trimming, combining marks, emoji sequences, flags and names without any letter.
        QString name;
        QString initial;
    } cases[] = {
        {QStringLiteral("маша"), QStringLiteral("М")},
        {QStringLiteral("ёжик"), QStringLiteral("Ё")},
        {QStringLiteral("élodie"), QStringLiteral("É")},
        {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301")}, // a combining accent stays
        {QStringLiteral("  анна"), QStringLiteral("А")},
        {QString(), QStringLiteral("?")},
        {QStringLiteral("   "), QStringLiteral("?")},
        {QStringLiteral("😀 Маша"), QStringLiteral("😀")},
        {QStringLiteral("👨‍👩‍👧 Семья"), QStringLiteral("👨‍👩‍👧")},
        {QStringLiteral("🇷🇺 Клуб"), QStringLiteral("🇷🇺")},
        {QStringLiteral("ßig"), QStringLiteral("ß")}, // "SS" would be two letters
        {QStringLiteral("42"), QStringLiteral("4")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(avatarInitial(c.name), c.initial) << c.name.toStdString();
}

TEST(AvatarLookTest, PhotosAreCutToTheirCentredSquare)
{
    // The side is 400, and (800 - 400) / 2 = 200 is cut off above and below.
    EXPECT_EQ(centeredSquare(400, 800), QRect(0, 200, 400, 400));
    EXPECT_EQ(centeredSquare(800, 400), QRect(200, 0, 400, 400));
    // (6 - 3) / 2 rounds down to 1, so the odd row is lost at the bottom.
    EXPECT_EQ(centeredSquare(3, 6), QRect(0, 1, 3, 3));

    // A portrait photo, red above, green in the middle, blue below: the round image shows the
    // middle and is transparent outside the circle.
    QImage photo(40, 120, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The temporary painter ends with its statement, which frees the photo for the next painter.
    QPainter(&photo).fillRect(0, 40, 40, 40, Qt::green);
    QPainter(&photo).fillRect(0, 80, 40, 40, Qt::blue);
    const QImage round = roundAvatarImage(photo, 20);
    ASSERT_EQ(round.size(), QSize(20, 20));
    EXPECT_EQ(round.pixelColor(10, 10), QColor(Qt::green));
    // This pixel is near the top but inside the circle; red from the upper band would lower its
    // green.
    EXPECT_EQ(round.pixelColor(10, 1).green(), 255);
    // The corner lies about 13 pixels from the centre, outside the radius of 10.
    EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);
    EXPECT_TRUE(roundAvatarImage(QImage(), 20).isNull());
}

/*
 * Draws avatars off-screen and checks their pixels, their accessibility faces and the clicks they
 * send. Each test gets a new temporary folder, a fake server that answers by address and counts
 * downloads, and a cache built on both. A photo is asked for only by painting, so a test must
 * render once, wait for the cache or the subject to change, and render again to see the outcome.
 * The last test needs no photo: it compares a plain avatar, a card avatar and an editable one.
 */
#include "app/ui/widgets/avatar/person_avatar.h"

#include "app/testing/run_task.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/avatar/avatar_test_support.h"
#include "app/ui/widgets/avatar/editable_avatar.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

const QString kPhoto = QStringLiteral("https://backend.test/users/u-1/avatar");

// Paints the widget into an image of its own size times the ratio: 44 by 44 at ratio 2 gives 88 by
// 88 pixels. Rendering runs the real paint event, so it also starts the loading of a missing
// photo.
QImage rendered(QWidget &widget, qreal ratio = 1)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // The clear fill, with render flags that leave out the window background, is what lets a test
    // see unpainted corners as alpha 0.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A point inside the circle and away from the letter, in device pixels.
QColor ringColour(const QImage &image)
{
    // In a 44 pixel image this is (22, 4), 18 above the centre of a circle of radius 22; at 88
    // pixels it is (44, 8), the same spot.
    return image.pixelColor(image.width() / 2, image.height() / 10);
}

} // namespace

TEST(PersonAvatarTest, ShowsThePhotoOrTheInitialInTheSeedsColour)
{
    QTemporaryDir folder;
    FakeAvatarServer server;
    server.bodies[kPhoto] = pngOf(Qt::blue);
    auto cache = avatarCacheIn(folder, server);

    PersonAvatar avatar(cache.get(), 22, false);
    // The empty address leaves no photo to load, so the letter is the final state here and not a
    // stage of loading.
    avatar.setPerson(QStringLiteral("u-1"), QStringLiteral("маша"), QString());
    QImage letter = rendered(avatar);
    EXPECT_EQ(letter.size(), QSize(44, 44));
    EXPECT_EQ(ringColour(letter), avatarColorFor(QStringLiteral("u-1")));
    EXPECT_EQ(qAlpha(letter.pixel(0, 0)), 0) << "the corners stay clear";
    EXPECT_NE(letter.pixelColor(22, 22), avatarColorFor(QStringLiteral("u-1")))
        << "the letter sits in the middle";

    // The spy is set up before the paint that starts the loading, so the first signal cannot be
    // missed.
    QSignalSpy ready(cache.get(), &AvatarCache::imageReady);
    avatar.setPerson(QStringLiteral("u-1"), QStringLiteral("маша"), kPhoto);
    rendered(avatar); // the first paint asks for the photo and shows the letter meanwhile
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(ringColour(rendered(avatar)), QColor(Qt::blue));
    EXPECT_EQ(avatar.subject().shownBytes(), server.bodies[kPhoto]);

    // At scale 2 the photo is made at twice the pixels instead of being stretched.
    rendered(avatar, 2);
    // The new pixel size is announced by a signal of its own, hence a count of 2 although the
    // address is the same.
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 2; }));
    // 88 is the diameter of 2 * 22 at the ratio of 2: the cache is asked by device pixels, not by
    // widget size.
    EXPECT_EQ(cache->cachedImage(kPhoto, 88).size(), QSize(88, 88));
    const QImage sharp = rendered(avatar, 2);
    EXPECT_EQ(sharp.size(), QSize(88, 88));
    EXPECT_EQ(ringColour(sharp), QColor(Qt::blue));
}

TEST(PersonAvatarTest, ABrokenPhotoFallsBackToTheInitialAndIsFetchedAgainNextTime)
{
    QTemporaryDir folder;
    FakeAvatarServer server;
    // The length is given because these are raw bytes: three from the escapes, one space and nine
    // letters make 13.
    server.bodies[kPhoto] = QByteArray("\xff\xd8\xff truncated", 13);
    auto cache = avatarCacheIn(folder, server, 0ms);

    {
        // The failure is remembered by the avatar's subject, so the inner scope ends that memory
        // together with the avatar.
        PersonAvatar avatar(cache.get(), 22, false);
        avatar.setPerson(QStringLiteral("u-1"), QStringLiteral("маша"), kPhoto);
        rendered(avatar);
        ASSERT_TRUE(waitUntil([&] { return avatar.subject().failed(); }));
        EXPECT_EQ(ringColour(rendered(avatar)), avatarColorFor(QStringLiteral("u-1")));
        EXPECT_FALSE(avatar.subject().shownBytes());
        // While it stays on this address the broken photo is not asked for again.
        rendered(avatar);
        // The short wait gives an unwanted second request time to reach the server before the
        // count is read.
        QTest::qWait(20);
        EXPECT_EQ(server.downloads[kPhoto], 1);
    }

    // The server gets a good photo only now, so a blue ring below can come only from a second
    // download.
    server.bodies[kPhoto] = pngOf(Qt::blue);
    PersonAvatar next(cache.get(), 22, false);
    next.setPerson(QStringLiteral("u-1"), QStringLiteral("маша"), kPhoto);
    rendered(next);
    // The condition renders on each check: painting asks for the photo, and only a new rendering
    // can show that it has arrived.
    ASSERT_TRUE(waitUntil([&] { return ringColour(rendered(next)) == QColor(Qt::blue); }));
    EXPECT_EQ(server.downloads[kPhoto], 2);
}

TEST(PersonAvatarTest, AvatarsAreNamedAndOnlyTheCardAvatarIsAButton)
{
    QTemporaryDir folder;
    FakeAvatarServer server;
    auto cache = avatarCacheIn(folder, server);
    PersonAvatar picture(cache.get(), 22, false);
    picture.setPerson(QStringLiteral("u-1"), QStringLiteral("Маша"), QString());
    PersonAvatar card(cache.get(), 22, true);
    // With an empty name the accessible name falls back to "Без имени", checked below.
    card.setPerson(QStringLiteral("u-2"), QString(), QString());
    EditableAvatar editable(cache.get(), QStringLiteral("Сменить фото"));
    editable.setPerson(QStringLiteral("u-3"), QStringLiteral("Ира"), QString());

    // The accessibility interfaces belong to Qt's own cache, so the test does not delete them.
    QAccessibleInterface *pictureFace = QAccessible::queryAccessibleInterface(&picture);
    EXPECT_EQ(pictureFace->role(), QAccessible::Graphic);
    EXPECT_EQ(pictureFace->text(QAccessible::Name), QStringLiteral("Маша"));
    QAccessibleInterface *cardFace = QAccessible::queryAccessibleInterface(&card);
    EXPECT_EQ(cardFace->role(), QAccessible::Button);
    EXPECT_EQ(cardFace->text(QAccessible::Name), QStringLiteral("Без имени"));
    QSignalSpy asked(&card, &PersonAvatar::cardRequested);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(22, 22));
    // (1, 1) is inside the square widget but about 29.7 from the centre (22, 22), beyond the
    // radius of 22, so the count stays at 1.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_EQ(asked.count(), 1);
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(asked.count(), 2);

    QAccessibleInterface *editableFace = QAccessible::queryAccessibleInterface(&editable);
    EXPECT_EQ(editableFace->role(), QAccessible::Button);
    // The editable avatar is named by its action and not by the person, unlike the two above.
    EXPECT_EQ(editableFace->text(QAccessible::Name), QStringLiteral("Сменить фото"));
    QSignalSpy clicked(&editable, &QAbstractButton::clicked);
    QTest::mouseClick(&editable, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(clicked.count(), 0) << "no action, no click";
    editable.setActionEnabled(true);
    QTest::mouseClick(&editable, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(clicked.count(), 1);
    QTest::keyClick(&editable, Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 2);
    // The action stays enabled here, so the missing clicks below are due to the busy state alone,
    // for mouse and keyboard alike.
    editable.setBusy(true);
    EXPECT_TRUE(editableFace->state().busy);
    QTest::mouseClick(&editable, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::keyClick(&editable, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 2) << "busy, no click";
}

// The photo preview's cut, the viewer's frame and its thumbnail strip.

#include "app/ui/widgets/media/image_viewer_frame.h"
#include "app/ui/widgets/media/image_viewer_thumbnail_strip.h"
#include "app/ui/widgets/media/photo_preview_box.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;

TEST(PhotoPreviewBoxTest, ATallPhotoIsCutAtTheBottomAtFourThirdsOfTheWidth)
{
    // The first photo would be 800 high and is cut to 533.33. The second is enlarged 1.5 times, so
    // its box of 300 by 400 shows only 266.67 of its own rows. The third is wide and keeps its
    // whole height, the fourth sits exactly on the limit and is not cut, and an empty size gives
    // an empty box and source.
    const struct
    {
        QSize image;
        double width;
        QSizeF box;
        QRectF source;
    } cases[] = {
        {{400, 800}, 400, {400, 400 * 4.0 / 3}, {0, 0, 400, 400 * 4.0 / 3}},
        {{200, 400}, 300, {300, 400}, {0, 0, 200, 200 * 4.0 / 3}},
        {{800, 400}, 400, {400, 200}, {0, 0, 800, 400}},
        {{300, 400}, 300, {300, 400}, {0, 0, 300, 400}},
        {{}, 300, {}, {}},
    };
    for (const auto &c : cases) {
        const QSizeF box = photoPreviewSize(c.image, c.width);
        EXPECT_NEAR(box.width(), c.box.width(), 1e-9);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-9) << c.image.height();
        const QRectF source = photoPreviewSource(c.image, c.width);
        EXPECT_NEAR(source.top(), c.source.top(), 1e-9);
        EXPECT_NEAR(source.height(), c.source.height(), 1e-9) << c.image.height();
        EXPECT_NEAR(source.width(), c.source.width(), 1e-9);
    }

    // Red above, blue below: the box shows all the red and the top of the blue, corners round.
    QImage photo(400, 800, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The temporary painter ends with this statement, so the photo is finished before the preview
    // takes it.
    QPainter(&photo).fillRect(0, 400, 400, 400, Qt::blue);
    PhotoPreviewBox preview;
    preview.setImage(photo);
    preview.setPreviewWidth(400);
    // The height of 533.33 is rounded up to a whole pixel, so the widget never cuts off the box's
    // last part row.
    ASSERT_EQ(preview.size(), QSize(400, 534));
    QImage shown(preview.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the corners
    // and hide whether they are rounded.
    preview.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shown.pixelColor(200, 100), QColor(Qt::red));
    // The photo is shown at its own scale from the top, so row 500 of the box is row 500 of the
    // photo, below the change of colour at 400.
    EXPECT_EQ(shown.pixelColor(200, 500), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
}

TEST(ImageViewerFrameTest, FramedPagesSitInsideWithRoomForTheStrip)
{
    const QRect frame(0, 0, 800, 600);
    EXPECT_EQ(ImageViewerFrame::pageRect(frame, false, 70), frame);
    EXPECT_EQ(ImageViewerFrame::pageRect(frame, true, 0), QRect(16, 16, 768, 568));
    // The width loses 16 on both sides, 800 - 32 = 768; the height loses 16 above and 16 + 70
    // below, 600 - 102 = 498.
    EXPECT_EQ(ImageViewerFrame::pageRect(frame, true, 70), QRect(16, 16, 768, 498));

    // The viewer takes the pages as its child and deletes them, so the test does not.
    auto *pages = new QWidget;
    ImageViewerFrame viewer(pages);
    viewer.resize(800, 600);
    // A hidden widget gets its resize event only when shown, so the pages' geometry can be checked
    // only after this.
    viewer.show();
    EXPECT_EQ(pages->geometry(), frame);
    viewer.setFramed(true);
    viewer.setBottomInset(ImageViewerThumbnailStrip::bandHeight());
    EXPECT_EQ(pages->geometry(), QRect(16, 16, 768, 498));
}

TEST(ImageViewerThumbnailStripTest, EachThumbnailIsANamedButtonThatChoosesItsPicture)
{
    QList<QImage> pictures;
    for (const QColor colour : {Qt::red, Qt::green, Qt::blue}) {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(colour);
        pictures.append(picture);
    }
    ImageViewerThumbnailStrip strip;
    strip.resize(400, ImageViewerThumbnailStrip::bandHeight());
    strip.setPictures(pictures);
    strip.show();
    // The thumbnail's 54 and a padding of 8 above and below.
    EXPECT_EQ(strip.height(), 70);
    const QList<QAbstractButton *> thumbnails = strip.findChildren<QAbstractButton *>();
    ASSERT_EQ(thumbnails.size(), 3);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(thumbnails[1])->text(QAccessible::Name),
              QStringLiteral("Фото 2 из 3"));
    EXPECT_EQ(thumbnails[0]->size(), QSize(54, 54));
    // QRect::right() is the last pixel inside, one less than the left edge plus the width: the
    // first thumbnail covers 8 to 61 and the second starts at 68, so 68 - 61 - 1 = 6.
    EXPECT_EQ(thumbnails[1]->x() - thumbnails[0]->geometry().right() - 1, 6);

    QSignalSpy chosen(&strip, &ImageViewerThumbnailStrip::pictureChosen);
    QTest::mouseClick(thumbnails[2], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2);
    EXPECT_EQ(strip.currentIndex(), 2);
    // Checks the exclusive group too: the first thumbnail, checked by setPictures(), must have
    // given up its mark.
    EXPECT_TRUE(thumbnails[2]->isChecked());
    EXPECT_FALSE(thumbnails[0]->isChecked());
    strip.setCurrentIndex(0);
    EXPECT_TRUE(thumbnails[0]->isChecked());
    EXPECT_EQ(chosen.count(), 1) << "the viewer's own moves are not echoed";
}

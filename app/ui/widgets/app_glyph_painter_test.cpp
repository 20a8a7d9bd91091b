#include "app/ui/widgets/app_glyph_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

QImage render(AppGlyph glyph, bool filled, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppGlyphPainter{glyph, filled, Qt::black}.paint(painter, QRectF(0, 0, size, size));
    return image;
}

// Pixels at least half covered along the row, from x0 to x1.
int coveredRun(const QImage &image, int y, int x0, int x1)
{
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        count += qAlpha(image.pixel(x, y)) >= 128;
    return count;
}

} // namespace

TEST(AppGlyphPainterTest, TheGridScalesWithTheSizeStrokeIncluded)
{
    // The compass ring, radius 8.6 on the grid, crosses the centre row at x = 12 + 8.6; at size
    // 48 the stroke of 1.9 grid units is 3.8 pixels wide there.
    const QImage outline = render(AppGlyph::info, false, 48);
    const int ringX = qRound((12 + 8.6) * 2);
    EXPECT_NEAR(coveredRun(outline, 24, ringX - 6, ringX + 6), 3.8, 1.0);
    const QImage filled = render(AppGlyph::info, true, 48);
    EXPECT_GT(coveredRun(filled, 24, 24 + 8, ringX), coveredRun(outline, 24, 24 + 8, ringX))
        << "the filled compass is a disc";

    QImage blank(24, 24, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    for (AppGlyph glyph :
         {AppGlyph::chats, AppGlyph::map, AppGlyph::tracks, AppGlyph::person, AppGlyph::settings}) {
        const QImage small = render(glyph, false, 24);
        EXPECT_NE(small, blank) << int(glyph);
        EXPECT_NE(render(glyph, true, 24), small) << int(glyph);
    }
    AppGlyphPainter painter{AppGlyph::chats, false, Qt::black};
    EXPECT_FALSE(painter.shouldRepaint(painter));
    EXPECT_TRUE(painter.shouldRepaint({AppGlyph::chats, true, Qt::black}));
    EXPECT_TRUE(painter.shouldRepaint({AppGlyph::chats, false, Qt::white}));
}

TEST(AppGlyphPainterTest, TheFilledMapIsCutIntoThreePanelsAtItsFolds)
{
    // Across the middle row at size 48: the outline map has its edges and two folds, the filled
    // one three panels with the folds left clear.
    const QImage filled = render(AppGlyph::map, true, 48);
    const int y = 24;
    for (qreal fold : {9.0, 15.0})
        EXPECT_EQ(qAlpha(filled.pixel(qRound(fold * 2), y)), 0) << fold;
    for (qreal panel : {6.0, 12.0, 18.0})
        EXPECT_EQ(qAlpha(filled.pixel(qRound(panel * 2), y)), 255) << panel;
    const QImage outline = render(AppGlyph::map, false, 48);
    EXPECT_GE(qAlpha(outline.pixel(18, y)), 128) << "the fold at x = 9";
    EXPECT_EQ(qAlpha(outline.pixel(12, y)), 0) << "inside a panel";

    // The person's head is a disc when filled and a ring otherwise; the shoulders close along
    // their base.
    const QImage person = render(AppGlyph::person, true, 48);
    EXPECT_EQ(qAlpha(person.pixel(24, qRound(8.2 * 2))), 255);
    EXPECT_EQ(qAlpha(render(AppGlyph::person, false, 48).pixel(24, qRound(8.2 * 2))), 0);
    EXPECT_EQ(qAlpha(person.pixel(24, 38)), 255);
}

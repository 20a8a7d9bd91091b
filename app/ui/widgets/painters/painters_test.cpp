// The small painters drawn into images: where their parts land and what each state shows.

#include "app/ui/widgets/painters/avatar_crop_painter.h"
#include "app/ui/widgets/painters/compass_dial_painter.h"
#include "app/ui/widgets/painters/dotted_underline_painter.h"
#include "app/ui/widgets/painters/painter_colours.h"
#include "app/ui/widgets/painters/range_strip_painter.h"
#include "app/ui/widgets/painters/scan_overlay_painter.h"
#include "app/ui/widgets/painters/track_thumbnail_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// Paints onto a canvas filled with the background. With the transparent default, a pixel's alpha
// tells whether the painter touched it.
template<typename Painter>
QImage render(const Painter &p, QSize size, QColor background = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    p.paint(painter, QSizeF(size));
    return image;
}

// Each call makes a new shared list, so two tracks with equal points still differ by identity.
GeoPoints track(QList<GeoPoint> points)
{
    return std::make_shared<const QList<GeoPoint>>(std::move(points));
}

} // namespace

TEST(TrackThumbnailPainterTest, TheTrackIsFittedNorthUpWithItsStartAndEndMarked)
{
    const TrackThumbnailPainter single{track({{55.75, 37.61}}), Qt::black};
    EXPECT_TRUE(single.layout({120, 80}).isEmpty());

    // All points at one spot sit at the corner of the fitted square.
    const TrackThumbnailPainter still{track({{55.75, 37.61}, {55.75, 37.61}}), Qt::black};
    // The height is the tighter side: 80 less two margins of 14 leaves a square of 52, whose
    // corner is at (34, 14) once centred.
    const double d = 80 - 28;
    for (const QPointF &p : still.layout({120, 80}))
        EXPECT_EQ(p, QPointF((120 - d) / 2, (80 - d) / 2));

    // A walk due north: the start below, the end above, each with its dot.
    const TrackThumbnailPainter north{track({{55.70, 37.60}, {55.72, 37.60}, {55.74, 37.60}}),
                                      Qt::black};
    const QList<QPointF> placed = north.layout({120, 80});
    // Latitude spans 0.04 over 52 units, so the southern start lies on the lower margin at 66 and
    // the northern end on the upper one at 14.
    EXPECT_DOUBLE_EQ(placed.front().y(), 80 - 14);
    EXPECT_DOUBLE_EQ(placed.back().y(), 14);
    const QImage image = render(north, {120, 80});
    EXPECT_EQ(image.pixelColor(placed.front().toPoint()), kStartGreen);
    EXPECT_EQ(image.pixelColor(placed.back().toPoint()), kAccentRed);
    // The middle point is at y 40, well away from the dots of radius 4.5 at both ends, so the bare
    // line shows there.
    EXPECT_EQ(image.pixelColor(placed[1].toPoint()), QColor(Qt::black));

    // Copying the painter shares the list, while the next one holds equal points in a list of its
    // own and so asks for a repaint.
    const TrackThumbnailPainter same = north;
    EXPECT_FALSE(same.shouldRepaint(north));
    const TrackThumbnailPainter copied{track(*north.points), Qt::black};
    EXPECT_TRUE(copied.shouldRepaint(north));
}

TEST(ScanOverlayPainterTest, OnlyWaitingDimsAndOnlyBusyPulsesWithoutBrackets)
{
    const QRectF target(50, 50, 100, 100);
    const QPoint outside(10, 10);
    // With a pulse of 0 the brackets keep the target's size and their arms are 100 / 8 = 12.5
    // long, so the left one covers y 50 to 62.5 and x 48 to 52.
    const QPoint corner(51, 60); // on the left bracket, near the top left corner
    // Past the ends of the arms, so only the full outline of the busy state can colour it.
    const QPoint edgeMiddle(51, 100);
    const struct
    {
        ScanState state;
        bool dimmed;
        bool bracket;
        bool outline;
    } cases[] = {
        {ScanState::waiting, true, true, false},
        {ScanState::found, false, true, false},
        {ScanState::rejected, false, true, false},
        {ScanState::busy, false, false, true},
    };
    for (const auto &c : cases) {
        const QImage image =
            render(ScanOverlayPainter{target, c.state, 0, Qt::white, Qt::red}, {200, 200});
        EXPECT_EQ(qAlpha(image.pixel(outside)) > 0, c.dimmed) << int(c.state);
        // The corner is inked in every state: the busy outline passes through it too, but at pulse
        // 0 with an alpha of only 0.4, which is how the next check tells it from a solid bracket.
        EXPECT_GT(qAlpha(image.pixel(corner)), 0) << int(c.state);
        EXPECT_EQ(qAlpha(image.pixel(corner)) == 255, c.bracket) << int(c.state);
        EXPECT_EQ(qAlpha(image.pixel(edgeMiddle)) > 0, c.outline) << int(c.state);
        if (c.state == ScanState::rejected) {
            EXPECT_EQ(image.pixelColor(corner), QColor(Qt::red));
        }
    }
}

TEST(RangeStripPainterTest, AnEmptyWindowIsStillTwelveWide)
{
    RangeStripPainter strip{.total = 100, .windowStart = 50, .windowLength = 0, .inset = 20};
    // The inset leaves 200 of the 220 for the chart, so a start of 50 out of 100 falls at 120.
    const QRectF window = *strip.windowRect({220, 40});
    EXPECT_DOUBLE_EQ(window.left(), 20 + 0.5 * 200);
    EXPECT_DOUBLE_EQ(window.width(), RangeStripPainter::kMinWindow);
    // The window now runs from the middle to the end of the chart, and its right edge meets the
    // canvas edge.
    strip.windowLength = 50;
    EXPECT_DOUBLE_EQ(strip.windowRect({220, 40})->right(), 220);
    strip.total = 0;
    EXPECT_FALSE(strip.windowRect({220, 40}));
    // With no total even the background is left out, so the strip matches a default one, whose
    // total is 0 as well.
    const QImage blank = render(strip, {220, 40});
    EXPECT_EQ(blank, render(RangeStripPainter{}, {220, 40}));
}

TEST(PaintersTest, TheCropUnderlineAndDialLandWhereTheirGeometrySays)
{
    // Zoom 1: the image's shorter side spans the circle.
    const AvatarCropFrame frame{{400, 800}, QRectF(50, 50, 200, 200), QPointF(50, -50), 1.5};
    // The circle is 200 wide and the shorter side 400 pixels, so zoom 1.5 gives a factor of 0.75.
    EXPECT_EQ(frame.imageRect(), QRectF(50, -50, 300, 600));
    QImage photo(400, 800, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    const QImage crop = render(AvatarCropPainter{photo, frame}, {300, 300});
    EXPECT_EQ(crop.pixelColor(150, 150), QColor(Qt::blue));
    // The point is on the photo but about 127 from the circle's centre, beyond its radius of 100;
    // the 60 percent black leaves about 102 of the blue's 255.
    EXPECT_LT(crop.pixelColor(60, 60).blue(), 150) << "dimmed outside the circle";
    // A deep copy has the same pixels but a cache key of its own.
    const AvatarCropPainter copied{photo.copy(), frame};
    EXPECT_TRUE(copied.shouldRepaint({photo, frame}));

    // Dots as wide as the line is high, every 4.2.
    const QImage dots = render(DottedUnderlinePainter{Qt::black}, {30, 2});
    EXPECT_GT(qAlpha(dots.pixel(1, 1)), 128);
    EXPECT_GT(qAlpha(dots.pixel(5, 1)), 100); // the dot at 5.2
    // The first dot ends at 2 and the second begins at 4.2, so this pixel lies in the gap.
    EXPECT_EQ(qAlpha(dots.pixel(3, 1)), 0);

    // North is the accent's tick at the top; the others are the ring's colour.
    const QImage dial =
        render(CompassDialPainter{Qt::gray, kAccentRed, QFont()}, {260, 260}, Qt::white);
    const int r = 260 / 2 - 4;
    // The radius is 126, so the north tick runs from y 4 to 18 and this pixel, at 9, is inside it;
    // the next check reads the matching spot on the east tick.
    EXPECT_EQ(dial.pixelColor(130, 130 - r + 5), kAccentRed);
    EXPECT_EQ(dial.pixelColor(130 + r - 5, 130), QColor(Qt::gray));
}

#include "app/ui/widgets/painters/value_chart_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

ChartPoints pointsOf(QList<QPointF> list)
{
    return std::make_shared<const QList<QPointF>>(std::move(list));
}

const QSizeF kSize(300, 120);

} // namespace

TEST(ValueChartPainterTest, TheValueRangeFollowsTheVisibleValues)
{
    // Equal values span 20 centred on them; zero-based zeros span 0 .. 1.
    ValueChartPainter flat{.points = pointsOf({{0, 50}, {10, 50}})};
    EXPECT_DOUBLE_EQ(flat.frame(kSize)->base, 40);
    EXPECT_DOUBLE_EQ(flat.frame(kSize)->range, 20);
    ValueChartPainter zeros{.points = pointsOf({{0, 0}, {10, 0}}), .zeroBased = true};
    EXPECT_DOUBLE_EQ(zeros.frame(kSize)->base, 0);
    EXPECT_DOUBLE_EQ(zeros.frame(kSize)->range, 1);

    // Only the window's values count, unless none lies in it.
    ValueChartPainter window{
        .points = pointsOf({{0, 0}, {5, 100}, {10, 130}, {20, 1000}}), .span = 10.0, .origin = 5.0};
    EXPECT_DOUBLE_EQ(window.frame(kSize)->yMax, 130);
    EXPECT_DOUBLE_EQ(window.frame(kSize)->range, 30);
    window.origin = 50.0;
    EXPECT_DOUBLE_EQ(window.frame(kSize)->yMax, 1000);
    EXPECT_DOUBLE_EQ(window.frame(kSize)->lowerReference, 0);

    // Without an origin a span starts at 0; an empty span or a single point draws nothing.
    window.origin.reset();
    EXPECT_DOUBLE_EQ(window.frame(kSize)->x0, 0);
    window.span = 0.0;
    EXPECT_FALSE(window.frame(kSize));
    EXPECT_FALSE(ValueChartPainter{.points = pointsOf({{0, 1}})}.frame(kSize));
}

TEST(ValueChartPainterTest, TheMarkerIsClampedToThePlotAndItsTagStaysInside)
{
    ValueChartPainter chart{.points = pointsOf({{0, 10}, {50, 30}, {100, 20}}),
                            .lineColour = Qt::blue,
                            .yLabel = [](double v) { return QStringLiteral("%1 м").arg(v); },
                            .yLabelWidth = 40.0};
    const ChartFrame f = *chart.frame(kSize);
    chart.markerX = -10.0;
    EXPECT_DOUBLE_EQ(chart.markerPoint(kSize)->x(), f.left);
    EXPECT_DOUBLE_EQ(chart.markerPoint(kSize)->y(), f.Y(10));
    chart.markerX = 500.0;
    EXPECT_DOUBLE_EQ(chart.markerPoint(kSize)->x(), kSize.width());
    EXPECT_DOUBLE_EQ(chart.markerPoint(kSize)->y(), f.Y(20));
    // At the right edge the tag flips to the marker's left; it never leaves the plot vertically.
    const QRectF flipped = *chart.valueTag(kSize);
    EXPECT_DOUBLE_EQ(flipped.right(), kSize.width() - 8);
    chart.markerX = 50.0;
    const QRectF right = *chart.valueTag(kSize);
    EXPECT_DOUBLE_EQ(right.left(), chart.markerPoint(kSize)->x() + 8);
    EXPECT_GE(right.top(), f.top);
    chart.yLabel = nullptr;
    EXPECT_FALSE(chart.valueTag(kSize));
}

TEST(ValueChartPainterTest, RepaintsOnANewListOrStyleButNotOnNewFormatters)
{
    const ChartPoints points = pointsOf({{0, 1}, {1, 2}});
    const ValueChartPainter before{.points = points, .lineColour = Qt::blue};
    ValueChartPainter after = before;
    after.yLabel = [](double v) { return QString::number(v); };
    EXPECT_FALSE(after.shouldRepaint(before));
    after.points = pointsOf(*points); // equal values, another list
    EXPECT_TRUE(after.shouldRepaint(before));
    after = before;
    after.markerX = 0.5;
    EXPECT_TRUE(after.shouldRepaint(before));

    // The line and its fill land inside the plot.
    QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ValueChartPainter{.points = points, .lineColour = Qt::blue, .fillColour = Qt::green}.paint(
        painter, kSize);
    painter.end();
    EXPECT_EQ(image.pixelColor(150, 115), QColor(Qt::green));
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

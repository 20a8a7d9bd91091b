#pragma once
// A line chart of values over x with the area under it filled: a track's speed or elevation
// profile with its labels, grid and marker, or a bare sparkline. Only a window of x may be shown;
// the values outside it still draw (clipped) so the line runs on past the edges.

#include "app/ui/widgets/painters/track_profile.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace kiveta {

struct ChartTextStyle
{
    QFont font{};
    std::optional<QColor> colour{};
    bool operator==(const ChartTextStyle &) const = default;
};

// Where the chart's parts go on a canvas: the x window and value range and the plot area.
struct ChartFrame
{
    double x0;             // the window's first x
    double sx;             // the window's length
    double base;           // the value at the plot's bottom
    double range;          // the values the plot's height spans
    double lowerReference; // the value of the lower label
    double yMax;
    double left;   // gl: the room of the value labels
    double top;    // m: half the upper label's height
    double bottom; // Hb: the plot's bottom edge
    double width;  // W

    double X(double x) const { return left + (x - x0) / sx * (width - left); }
    double Y(double y) const { return bottom - (y - base) / range * (bottom - top); }
};

struct ValueChartPainter
{
    ChartPoints points{}; // ordered by x; compared by identity
    QColor lineColour{};
    QColor fillColour{};
    std::optional<double> span{};
    std::optional<double> origin{};
    bool zeroBased = false;
    std::function<QString(double)> yLabel{};
    std::function<QString(double)> xLabel{};
    std::optional<ChartTextStyle> labelStyle{};
    std::optional<QColor> gridColour{};
    std::optional<double> yLabelWidth{};
    std::optional<double> markerX{};

    // None when nothing is drawn (fewer than two points, or an empty window).
    std::optional<ChartFrame> frame(const QSizeF &size) const;
    // The marker's dot, when the marker has a value.
    std::optional<QPointF> markerPoint(const QSizeF &size) const;
    // The value tag beside the marker, when there is a value and a value-label formatter.
    std::optional<QRectF> valueTag(const QSizeF &size) const;

    void paint(QPainter &painter, const QSizeF &size) const;
    // The formatters are not compared.
    bool shouldRepaint(const ValueChartPainter &previous) const;

private:
    QFont labelFont() const;
    QColor labelColour() const;
};

} // namespace kiveta

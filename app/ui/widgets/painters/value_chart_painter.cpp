/*
 * Turns a list of points into a labelled, filled line chart. frame works out the x window, the
 * value range and the plot's edges, and markerPoint, valueTag and paint all derive their positions
 * from it, so the parts agree as long as they get the same size. paint goes from back to front:
 * grid and value labels, the clipped area and line, the marker with its tag, then the x labels and
 * ticks.
 */
#include "app/ui/widgets/painters/value_chart_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kiveta {

namespace {

constexpr double kMinRange = 20; // values that barely change still get a readable height
constexpr double kLabelGap = 6;
constexpr double kTagPadX = 6;
constexpr double kTagPadY = 2;
constexpr double kTagGap = 8;
constexpr double kMarkerRadius = 5;

// The band under the plot that holds the x labels.
double xBand(const QFontMetricsF &metrics)
{
    return metrics.height() + 4;
}

} // namespace

QFont ValueChartPainter::labelFont() const
{
    return labelStyle ? labelStyle->font : QFont();
}

QColor ValueChartPainter::labelColour() const
{
    // Without a style, or with one that names no colour, the labels take the line's colour.
    return labelStyle && labelStyle->colour ? *labelStyle->colour : lineColour;
}

std::optional<ChartFrame> ValueChartPainter::frame(const QSizeF &size) const
{
    if (!points || points->size() < 2)
        return std::nullopt;
    const QList<QPointF> &p = *points;
    ChartFrame f{};
    // An explicit origin wins. With only a span the window starts at 0; with neither it starts at
    // the first point and covers the whole profile.
    f.x0 = origin ? *origin : (span ? 0.0 : p.front().x());
    f.sx = span ? *span : p.back().x() - p.front().x();
    if (f.sx <= 0)
        return std::nullopt;
    // The value range comes from the points inside the window, so a peak outside it does not
    // flatten the part on show. A window that falls between two points holds none, and then all of
    // them count.
    QList<QPointF> visible;
    for (const QPointF &point : p) {
        if (point.x() >= f.x0 && point.x() <= f.x0 + f.sx)
            visible.append(point);
    }
    if (visible.isEmpty())
        visible = p;
    const auto [low, high] = std::minmax_element(
        visible.begin(), visible.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    f.yMax = high->y();
    const double yMin = low->y();
    if (zeroBased) {
        f.base = 0;
        // The floor of 1 keeps a profile of zeros from dividing by zero in ChartFrame::Y.
        f.range = std::max(f.yMax, 1.0);
        f.lowerReference = 0;
    } else {
        f.range = std::max(f.yMax - yMin, kMinRange);
        // Centres the values in the widened range: for 100 to 104 the range is 20 and the base 92,
        // so the curve runs near mid-height.
        f.base = (yMin + f.yMax) / 2 - f.range / 2;
        f.lowerReference = yMin;
    }
    const QFontMetricsF metrics(labelFont());
    double bottomBand = 0;
    if (yLabel) {
        const QString upper = yLabel(f.yMax);
        const QString lower = yLabel(f.lowerReference);
        // A given width is taken as it is; a measured one is the wider of the two labels plus a
        // gap.
        f.left = yLabelWidth ? *yLabelWidth
                             : std::max(metrics.horizontalAdvance(upper),
                                        metrics.horizontalAdvance(lower)) +
                                   kLabelGap;
        f.top = metrics.height() / 2;
    }
    if (xLabel)
        bottomBand = xBand(metrics);
    f.width = size.width();
    // Leaves half a label's height below the plot as well as above, since labels are centred on
    // their values. With labels 16 high on both axes and a canvas of 100, the plot runs from 8 to
    // 100 - 20 - 8 = 72.
    f.bottom = size.height() - bottomBand - f.top;
    return f;
}

std::optional<QPointF> ValueChartPainter::markerPoint(const QSizeF &size) const
{
    const std::optional<ChartFrame> f = frame(size);
    if (!f || !markerX)
        return std::nullopt;
    const std::optional<double> value = TrackProfile::valueAt(*points, *markerX);
    if (!value)
        return std::nullopt;
    // Only the position is held inside the plot: with a window from 0 to 10, a marker at 12 stands
    // on the right edge, while its value is still the one at 12.
    const double px =
        f->left + std::clamp((*markerX - f->x0) / f->sx, 0.0, 1.0) * (f->width - f->left);
    return QPointF(px, f->Y(*value));
}

std::optional<QRectF> ValueChartPainter::valueTag(const QSizeF &size) const
{
    const std::optional<ChartFrame> f = frame(size);
    const std::optional<QPointF> dot = markerPoint(size);
    if (!f || !dot || !yLabel)
        return std::nullopt;
    QFont font = labelFont();
    // Measured in the same weight that paint uses for the tag, so the text fits its box.
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QString text = yLabel(*TrackProfile::valueAt(*points, *markerX));
    const double w = metrics.horizontalAdvance(text) + 2 * kTagPadX;
    const double h = metrics.height() + 2 * kTagPadY;
    double left = dot->x() + kTagGap;
    // A tag that would pass the right edge flips to the other side of the dot: at 180 on a 200
    // wide canvas, a 40 wide tag would end at 228, so it starts at 132 instead.
    if (left + w > f->width)
        left = dot->x() - kTagGap - w;
    // If the plot is shorter than the tag, bottom - h is less than top; the inner max keeps the
    // bounds in the order std::clamp requires.
    const double top = std::clamp(dot->y() - h / 2, f->top, std::max(f->top, f->bottom - h));
    return QRectF(left, top, w, h);
}

void ValueChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const std::optional<ChartFrame> f = frame(size);
    if (!f)
        return;
    const QList<QPointF> &p = *points;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    if (yLabel) {
        // The lower line marks lowerReference and not the base, so unless the chart is zero-based
        // it can lie above the plot's bottom.
        for (const double value : {f->yMax, f->lowerReference}) {
            const double y = f->Y(value);
            if (gridColour) {
                painter.setPen(QPen(*gridColour, 1));
                painter.drawLine(QPointF(f->left, y), QPointF(f->width, y));
            }
            const QString text = yLabel(value);
            painter.setPen(labelColour());
            painter.drawText(QRectF(0, y - metrics.height() / 2, f->left, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    QPainterPath line;
    line.moveTo(f->X(p.front().x()), f->Y(p.front().y()));
    for (qsizetype i = 1; i < p.size(); ++i)
        line.lineTo(f->X(p[i].x()), f->Y(p[i].y()));
    QPainterPath area = line;
    // Drops from the last point to the plot's bottom and returns below the first, which closes the
    // shape for the fill.
    area.lineTo(f->X(p.back().x()), f->bottom);
    area.lineTo(f->X(p.front().x()), f->bottom);
    area.closeSubpath();
    // The inner save lets the clip be undone before the marker and the x labels. The clip keeps
    // points left of the window from being drawn over the value labels.
    painter.save();
    painter.setClipRect(QRectF(QPointF(f->left, 0), QPointF(size.width(), size.height())));
    painter.fillPath(area, fillColour);
    painter.strokePath(line, QPen(lineColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();

    if (markerX) {
        const double px =
            f->left + std::clamp((*markerX - f->x0) / f->sx, 0.0, 1.0) * (f->width - f->left);
        painter.setPen(QPen(labelColour(), 1.5));
        painter.drawLine(QPointF(px, f->top), QPointF(px, f->bottom));
        if (const std::optional<QPointF> dot = markerPoint(size)) {
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(lineColour);
            painter.drawEllipse(*dot, kMarkerRadius, kMarkerRadius);
            if (const std::optional<QRectF> tag = valueTag(size)) {
                painter.setPen(Qt::NoPen);
                // The brush is still the line's colour set for the dot, so the tag is filled with
                // it.
                painter.drawRoundedRect(*tag, 6, 6);
                QFont bold = font;
                bold.setWeight(QFont::DemiBold);
                painter.setFont(bold);
                painter.setPen(Qt::white);
                painter.drawText(tag->adjusted(kTagPadX, kTagPadY, -kTagPadX, -kTagPadY),
                                 Qt::AlignLeft | Qt::AlignVCenter,
                                 yLabel(*TrackProfile::valueAt(p, *markerX)));
                // The x labels below are placed by metrics of the regular font, so the bold one
                // must not carry over.
                painter.setFont(font);
            }
        }
    }

    if (xLabel) {
        const double top = size.height() - xBand(metrics) + 4;
        const double middle = (f->left + f->width) / 2;
        painter.setPen(labelColour());
        // Each label gets half the plot's width: the outer two start at the edges and the middle
        // one is centred over their boundary.
        const double room = (f->width - f->left) / 2;
        painter.drawText(QRectF(f->left, top, room, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         xLabel(f->x0));
        painter.drawText(QRectF(middle - room / 2, top, room, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, xLabel(f->x0 + f->sx / 2));
        painter.drawText(QRectF(f->width - room, top, room, metrics.height()),
                         Qt::AlignRight | Qt::AlignTop, xLabel(f->x0 + f->sx));
        painter.setPen(QPen(labelColour(), 1.5));
        for (const double x : {f->left, middle, f->width}) {
            // Moves the outer ticks 1 inwards, so that their 1.5 wide stroke stays within the
            // plot's sides.
            const double tick = std::clamp(x, f->left + 1, f->width - 1);
            painter.drawLine(QPointF(tick, f->bottom + 1), QPointF(tick, f->bottom + 7));
        }
    }
    painter.restore();
}

bool ValueChartPainter::shouldRepaint(const ValueChartPainter &previous) const
{
    // The label style counts as changed when its font or its colour differs, through the defaulted
    // comparison of ChartTextStyle.
    return points != previous.points || lineColour != previous.lineColour ||
           fillColour != previous.fillColour || span != previous.span ||
           zeroBased != previous.zeroBased || labelStyle != previous.labelStyle ||
           gridColour != previous.gridColour || yLabelWidth != previous.yLabelWidth ||
           markerX != previous.markerX || origin != previous.origin;
}

} // namespace kiveta

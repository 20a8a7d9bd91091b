/*
 * Maps x values from 0 to total onto the part of the canvas right of the inset, for the line and
 * the window alike. paint asks windowRect first and draws nothing without a total, then stacks
 * background, line and window band in that order, so the band's tint lies over the line.
 */
#include "app/ui/widgets/painters/range_strip_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kiveta {

std::optional<QRectF> RangeStripPainter::windowRect(const QSizeF &size) const
{
    if (total <= 0)
        return std::nullopt;
    const double w = size.width() - inset;
    const double left = inset + windowStart / total * w;
    // The minimum width is added on the right, so the left edge stays true to windowStart however
    // short the window is.
    const double right =
        std::max(inset + (windowStart + windowLength) / total * w, left + kMinWindow);
    // The frame is stroked 2 wide, half of it outside the rectangle; the 1 left above and below
    // gives it room.
    return QRectF(QPointF(left, 1), QPointF(right, size.height() - 1));
}

void RangeStripPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const std::optional<QRectF> window = windowRect(size);
    if (!window)
        return;
    const double w = size.width() - inset;
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(QPointF(inset, 0), QPointF(size.width(), h)), 8, 8);
    painter.fillPath(background, backgroundColour);
    if (points && points->size() >= 2) {
        const auto [low, high] = std::minmax_element(
            points->begin(), points->end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
        const double yMin = low->y();
        // A flat line has no range; the tiny floor avoids dividing by zero and puts it at the
        // bottom.
        const double range = std::max(high->y() - yMin, 1e-9);
        QPainterPath line;
        for (qsizetype i = 0; i < points->size(); ++i) {
            const QPointF &p = (*points)[i];
            // Keeps 4 free above and below: on a strip 40 high the lowest value is at 36 and the
            // highest at 4.
            const QPointF at(inset + p.x() / total * w, h - 4 - (p.y() - yMin) / range * (h - 8));
            if (i == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        QColor faint = lineColour;
        faint.setAlphaF(0.6 * lineColour.alphaF());
        painter.strokePath(line, QPen(faint, 1.2));
    }
    QColor tint = windowColour;
    tint.setAlphaF(0.18 * windowColour.alphaF());
    QPainterPath band;
    band.addRoundedRect(*window, 6, 6);
    painter.fillPath(band, tint);
    painter.strokePath(band, QPen(windowColour, 2));
    painter.restore();
}

} // namespace kiveta

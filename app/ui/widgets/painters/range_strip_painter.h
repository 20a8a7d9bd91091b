#pragma once
// An overview of a whole chart with the window that the chart above it shows: the line faint on
// a rounded background, the window as a framed, tinted band (never narrower than 12).

#include "app/ui/widgets/painters/track_profile.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace kiveta {

struct RangeStripPainter
{
    static constexpr double kMinWindow = 12;

    ChartPoints points{}; // compared by identity
    double total = 0;
    double windowStart = 0;
    double windowLength = 0;
    double inset = 0;
    QColor lineColour{};
    QColor windowColour{};
    QColor backgroundColour{};

    // None when the total extent is empty.
    std::optional<QRectF> windowRect(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    // The background colour is not compared.
    bool shouldRepaint(const RangeStripPainter &previous) const
    {
        return points != previous.points || total != previous.total ||
               windowStart != previous.windowStart || windowLength != previous.windowLength ||
               inset != previous.inset || lineColour != previous.lineColour ||
               windowColour != previous.windowColour;
    }
};

} // namespace kiveta

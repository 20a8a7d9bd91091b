#pragma once
// A row of round dots as high as the canvas, under a name that can be clicked.

#include <QColor>
#include <QSizeF>

class QPainter;

namespace kiveta {

struct DottedUnderlinePainter
{
    static constexpr double kPitch = 4.2;

    QColor colour{};

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const DottedUnderlinePainter &previous) const
    {
        return colour != previous.colour;
    }
};

} // namespace kiveta

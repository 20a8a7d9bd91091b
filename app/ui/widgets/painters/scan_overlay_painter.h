#pragma once
// The frame over the camera picture of the computer-linking scanner: the surroundings dimmed
// while waiting, corner brackets (breathing while waiting), or a pulsing outline while busy.

#include "app/core/app_enums.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kiveta {

struct ScanOverlayPainter
{
    QRectF target{};
    ScanState state = ScanState::waiting;
    double pulse = 0; // 0 .. 1
    QColor colour{};
    QColor rejectionColour{};

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ScanOverlayPainter &previous) const
    {
        return target != previous.target || state != previous.state || pulse != previous.pulse ||
               colour != previous.colour || rejectionColour != previous.rejectionColour;
    }
};

} // namespace kiveta

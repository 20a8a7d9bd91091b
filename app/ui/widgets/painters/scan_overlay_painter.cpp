/*
 * Builds the rounded target frame once and uses it as the hole in the dimming or as the busy
 * outline. The busy state returns early; the others go on to draw four brackets around the
 * target's centre.
 */
#include "app/ui/widgets/painters/scan_overlay_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kiveta {

void ScanOverlayPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const qreal radius = 0.08 * std::min(target.width(), target.height());
    QPainterPath frame;
    frame.addRoundedRect(target, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == ScanState::waiting) {
        QPainterPath outside;
        outside.addRect(QRectF(QPointF(0, 0), size));
        painter.fillPath(outside.subtracted(frame), QColor(0, 0, 0, qRound(255 * 0.6)));
    }
    const QColor ink = state == ScanState::rejected ? rejectionColour : colour;
    if (state == ScanState::busy) {
        QColor faded = ink;
        // The outline's opacity runs from 0.4 at pulse 0 to 1 at pulse 1, times the ink's own
        // alpha.
        faded.setAlphaF(std::clamp(0.4 + 0.6 * pulse, 0.0, 1.0) * ink.alphaF());
        painter.strokePath(frame, QPen(faded, 4));
        painter.restore();
        return;
    }
    // Only the brackets grow, by up to 4 percent; the hole in the dimming keeps the target's size.
    const qreal grow = state == ScanState::waiting ? 1 + 0.04 * pulse : 1;
    QRectF scaled(QPointF(0, 0), target.size() * grow);
    scaled.moveCenter(target.center());
    // A target of 100 gets arms of 12.5; from 224 upwards they stay at 28.
    const qreal arm = std::min(std::min(scaled.width(), scaled.height()) / 8, 28.0);
    painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // dx and dy are signs that point from the corner into the frame. The corner is the middle of
    // the three points, so the pen's round join shapes it.
    const auto bracket = [&](QPointF corner, qreal dx, qreal dy) {
        const QPointF points[] = {corner + QPointF(dx * arm, 0), corner,
                                  corner + QPointF(0, dy * arm)};
        painter.drawPolyline(points, 3);
    };
    bracket(scaled.topLeft(), 1, 1);
    bracket(scaled.topRight(), -1, 1);
    bracket(scaled.bottomRight(), -1, -1);
    bracket(scaled.bottomLeft(), 1, -1);
    painter.restore();
}

} // namespace kiveta

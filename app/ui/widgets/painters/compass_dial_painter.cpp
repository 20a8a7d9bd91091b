/*
 * Draws the ring, then the ticks from its edge inwards, then the letter beneath the north tick,
 * all placed from one centre and a radius taken from the canvas width.
 */
#include "app/ui/widgets/painters/compass_dial_painter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace kiveta {

void CompassDialPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const QPointF c(size.width() / 2, size.height() / 2);
    const qreal r = size.width() / 2 - 4;
    if (r <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColour, 2));
    painter.drawEllipse(c, r, r);
    for (int j = 0; j < 12; ++j) {
        const bool major = j % 3 == 0;
        const qreal theta = j * 30 * std::numbers::pi / 180;
        const qreal inner = r - (major ? 14 : 8);
        // The angle starts at the top and runs clockwise, with the cosine subtracted because y
        // grows downwards: tick 3, at 90 degrees, lands due right.
        const auto at = [&](qreal rho) {
            return QPointF(c.x() + rho * std::sin(theta), c.y() - rho * std::cos(theta));
        };
        painter.setPen(QPen(j == 0 ? accentColour : ringColour, major ? 3 : 2));
        painter.drawLine(at(inner), at(r));
    }
    QFont font = letterFont;
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(accentColour);
    const QString north = QStringLiteral("С");
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(north);
    // Starting half the advance left of the centre centres the left-aligned letter; 18 leaves 4
    // below the 14 long tick.
    painter.drawText(QRectF(c.x() - width / 2, c.y() - r + 18, width, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, north);
    painter.restore();
}

} // namespace kiveta

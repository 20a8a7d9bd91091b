/*
 * Draws each dot as a single point with a round pen as wide as the canvas is high.
 */
#include "app/ui/widgets/painters/dotted_underline_painter.h"

#include <QPainter>

namespace kiveta {

void DottedUnderlinePainter::paint(QPainter &painter, const QSizeF &size) const
{
    const qreal h = size.height();
    if (h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, h, Qt::SolidLine, Qt::RoundCap));
    // Starting at half the height keeps the first dot whole: at height 2 the centres are 1, 5.2,
    // 9.4 and so on.
    for (qreal x = h / 2; x < size.width(); x += kPitch)
        painter.drawPoint(QPointF(x, h / 2));
    painter.restore();
}

} // namespace kiveta

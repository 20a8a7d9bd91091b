/*
 * Gives the size, the words and the drawing of a delivery mark. A caller asks deliveryMarkSize()
 * for the side, places a square of that side and hands it to paintDeliveryMark(), which scales the
 * glyph grid to it. For none the size is 0, the text empty and nothing is painted.
 */
#include "app/ui/chat/bubble/delivery_mark.h"

#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/widgets/line_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;
const style::GlyphGrid &grid = style::kBase.glyph;

// A check on the glyph grid, shifted right by dx grid units.
QPainterPath check(double dx)
{
    QPainterPath path;
    path.moveTo(4 + dx, 12.5);
    path.lineTo(9 + dx, 17.5);
    path.lineTo(19 + dx, 6.5);
    return path;
}

} // namespace

double deliveryMarkSize(DeliveryMark mark)
{
    // Each mark is named and there is no default, so a compiler that warns about switches can
    // point out a mark added later.
    switch (mark) {
    case DeliveryMark::sending:
        return st.sendingMark;
    case DeliveryMark::sent:
        return st.sentMark;
    case DeliveryMark::read:
        return st.readMark;
    case DeliveryMark::failed:
        return st.failedMark;
    case DeliveryMark::none:
        break;
    }
    return 0;
}

QString deliveryMarkText(DeliveryMark mark)
{
    switch (mark) {
    case DeliveryMark::sending:
        return QStringLiteral("Отправляется");
    case DeliveryMark::sent:
        return QStringLiteral("Отправлено");
    case DeliveryMark::read:
        return QStringLiteral("Прочитано");
    case DeliveryMark::failed:
        // The bubble also draws these words after the time and measures them through this
        // function, so new wording changes its width too.
        return QStringLiteral("не отправлено");
    case DeliveryMark::none:
        break;
    }
    return {};
}

void paintDeliveryMark(QPainter &painter, DeliveryMark mark, const QRectF &box,
                       const QColor &colour)
{
    if (mark == DeliveryMark::none)
        return;
    // A ready icon that fills the box itself, so it is drawn before the painter is moved and
    // scaled.
    if (mark == DeliveryMark::failed) {
        paintLineIcon(painter, LineIcon::errorOutline, box, colour);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Taken from the width alone, so the box should be square. On a grid of 24 units a box 12 wide
    // gives 0.5, and grid point 12, 12 lands 6 pixels in.
    const double scale = box.width() / grid.size;
    painter.scale(scale, scale);
    // The width is in grid units, as the painter's scale applies to the stroke as well.
    QPen pen(colour, grid.stroke * st.markStrokeFactor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (mark == DeliveryMark::sending) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QList<QPointF>{{12, 7.5}, {12, 12}, {15, 14}});
    } else if (mark == DeliveryMark::sent) {
        painter.drawPath(check(0));
    } else {
        // Two checks overlapping, the second one's tail hidden under the first's stroke.
        painter.drawPath(check(-2.5));
        // The first check runs from 1.5 to 16.5 across and this one ends at 23.5, so the tips
        // stand 7 units apart.
        QPainterPath second;
        second.moveTo(12.5, 16);
        second.lineTo(13.5, 17.5);
        second.lineTo(23.5, 6.5);
        painter.drawPath(second);
    }
    painter.restore();
}

} // namespace kiveta

#include "app/ui/home/menu_icons.h"

#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// Coordinates below are on the 24 by 24 glyph grid.
void pencil(QPainter &p)
{
    QPainterPath body;
    body.moveTo(4, 20);
    body.lineTo(5, 15.5);
    body.lineTo(15.5, 5);
    body.lineTo(19, 8.5);
    body.lineTo(8.5, 19);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
}

QPainterPath bellBody()
{
    QPainterPath body;
    body.moveTo(5, 17);
    body.lineTo(6.5, 15);
    body.lineTo(6.5, 10.5);
    body.cubicTo(6.5, 7, 9, 4.5, 12, 4.5);
    body.cubicTo(15, 4.5, 17.5, 7, 17.5, 10.5);
    body.lineTo(17.5, 15);
    body.lineTo(19, 17);
    body.closeSubpath();
    return body;
}

void bell(QPainter &p)
{
    p.drawPath(bellBody());
    p.drawLine(QPointF(10, 20), QPointF(14, 20));
}

void trash(QPainter &p)
{
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 4), QPointF(14.5, 4),
                              QPointF(15, 6.5)}));
    p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20), QPointF(17, 20),
                              QPointF(18, 6.5)}));
    p.drawLine(QPointF(10, 10), QPointF(10, 16.5));
    p.drawLine(QPointF(14, 10), QPointF(14, 16.5));
}

void logout(QPainter &p)
{
    p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(5, 20), QPointF(13, 20)}));
    p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
    p.drawPolyline(QPolygonF({QPointF(17, 8.5), QPointF(20.5, 12), QPointF(17, 15.5)}));
}

QPainterPath pinHead()
{
    QPainterPath head;
    head.moveTo(9, 3.5);
    head.lineTo(15, 3.5);
    head.lineTo(14, 5.5);
    head.lineTo(14, 10.5);
    head.lineTo(17, 14);
    head.lineTo(7, 14);
    head.lineTo(10, 10.5);
    head.lineTo(10, 5.5);
    head.closeSubpath();
    return head;
}

void filledPin(QPainter &p)
{
    p.setBrush(p.pen().color());
    p.drawPath(pinHead());
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 14), QPointF(12, 20.5));
}

void bubbleWithPlus(QPainter &p)
{
    QPainterPath bubble;
    bubble.moveTo(6, 4);
    bubble.lineTo(18, 4);
    bubble.quadTo(20.5, 4, 20.5, 6.5);
    bubble.lineTo(20.5, 14);
    bubble.quadTo(20.5, 16.5, 18, 16.5);
    bubble.lineTo(9, 16.5);
    bubble.lineTo(4.5, 20.5);
    bubble.lineTo(4.5, 6.5);
    bubble.quadTo(4.5, 4, 6, 4);
    p.drawPath(bubble);
    p.drawLine(QPointF(12.5, 7), QPointF(12.5, 13.5));
    p.drawLine(QPointF(9.25, 10.25), QPointF(15.75, 10.25));
}

void layersClear(QPainter &p)
{
    p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(20.5, 8.5), QPointF(12, 13.5),
                             QPointF(3.5, 8.5)}));
    p.drawPolyline(QPolygonF({QPointF(3.5, 13), QPointF(12, 18), QPointF(20.5, 13)}));
    p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
}

void circled(QPainter &p, bool plus)
{
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus)
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
}

} // namespace

void paintMenuIcon(QPainter &painter, MenuIcon icon, const QRectF &box, const QColor &colour,
                   const std::optional<QString> &emoji)
{
    switch (icon) {
    case MenuIcon::bellOff:
        paintLineIcon(painter, LineIcon::bellOff, box, colour);
        return;
    case MenuIcon::pin:
        paintLineIcon(painter, LineIcon::pin, box, colour);
        return;
    case MenuIcon::beach:
        paintLineIcon(painter, LineIcon::umbrella, box, colour);
        return;
    case MenuIcon::island:
        if (emoji) {
            painter.save();
            QFont font = painter.font();
            font.setFamilies({kEmojiFontFamily});
            font.setPixelSize(int(box.height()) - 2);
            painter.setFont(font);
            painter.drawText(box, Qt::AlignCenter, *emoji);
            painter.restore();
        } else {
            paintLineIcon(painter, LineIcon::umbrella, box, colour);
        }
        return;
    default:
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    const qreal scale = box.width() / st.glyph.size;
    painter.scale(scale, scale);
    painter.setPen(QPen(colour, st.glyph.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case MenuIcon::rename:
        pencil(painter);
        break;
    case MenuIcon::bell:
        bell(painter);
        break;
    case MenuIcon::remove:
        trash(painter);
        break;
    case MenuIcon::leave:
        logout(painter);
        break;
    case MenuIcon::pinFilled:
        filledPin(painter);
        break;
    case MenuIcon::addComment:
        bubbleWithPlus(painter);
        break;
    case MenuIcon::layersClear:
        layersClear(painter);
        break;
    case MenuIcon::minusCircle:
        circled(painter, false);
        break;
    case MenuIcon::plusCircle:
        circled(painter, true);
        break;
    default:
        break;
    }
    painter.restore();
}

IconPainter menuIconPainter(MenuIcon icon, std::optional<QString> emoji)
{
    return [icon, emoji](QPainter &painter, const QRectF &box, const QColor &colour) {
        paintMenuIcon(painter, icon, box, colour, emoji);
    };
}

} // namespace kiveta

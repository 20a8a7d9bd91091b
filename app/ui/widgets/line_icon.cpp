/*
 * Draws line icons as vector strokes, so one set of shapes serves any size and colour.
 * paintLineIcon saves the painter, maps the glyph grid onto the target box, sets a round-capped
 * pen and no brush, then picks the helper for the icon. The helpers rely on that prepared state
 * and may change pen or brush freely, because the state is restored at the end. lineIconSet runs
 * the same path into pixmaps to build a QIcon.
 */
#include "app/ui/widgets/line_icon.h"

#include "app/ui/widgets/widgets_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// Coordinates below are on the 24 by 24 glyph grid.
void eye(QPainter &p)
{
    QPainterPath outline;
    outline.moveTo(2.5, 12);
    // A quadratic curve only goes halfway to its control point, so with the control at y 2.5 the
    // upper lid peaks at 7.25. The lower lid mirrors it at 16.75, which leaves room for the iris
    // between 8.8 and 15.2.
    outline.quadTo(12, 2.5, 21.5, 12);
    outline.quadTo(12, 21.5, 2.5, 12);
    p.drawPath(outline);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void close(QPainter &p)
{
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// Sizes the shackle from the body, so any body rectangle gives a matching lock. The shackle rises
// above body.top(), and the caller must leave 1.8 * r free there: a 13 wide body has r 3.64 and
// needs about 6.6 units.
void padlock(QPainter &p, const QRectF &body)
{
    p.drawRoundedRect(body, 2.2, 2.2);
    const qreal cx = body.center().x();
    const qreal r = body.width() * 0.28;
    QPainterPath shackle;
    shackle.moveTo(cx - r, body.top());
    shackle.lineTo(cx - r, body.top() - r * 0.8);
    // The arc's box is centred at body.top() - 0.8 * r, exactly where the left leg ends, so no
    // joining line appears. Qt counts angles counter-clockwise from three o'clock, so 180 with a
    // sweep of -180 runs from the left over the top to the right leg.
    shackle.arcTo(QRectF(cx - r, body.top() - 1.8 * r, 2 * r, 2 * r), 180, -180);
    shackle.lineTo(cx + r, body.top());
    p.drawPath(shackle);
}

void lockClock(QPainter &p)
{
    padlock(p, QRectF(3, 10, 11, 9));
    // The clock reaches left to x 12.4 and so crosses the lock body, which ends at 14. Nothing is
    // erased, and both outlines show through.
    p.drawEllipse(QPointF(17, 16), 4.6, 4.6);
    p.drawLine(QPointF(17, 13.6), QPointF(17, 16));
    p.drawLine(QPointF(17, 16), QPointF(18.8, 17.2));
}

void lockedPhone(QPainter &p)
{
    p.drawRoundedRect(QRectF(4, 2.5, 10, 19), 2.2, 2.2);
    p.drawLine(QPointF(8, 18.5), QPointF(10, 18.5));
    // The lock starts at x 14.5, just right of the phone's edge at 14, and its shackle tops out
    // near y 9.5.
    padlock(p, QRectF(14.5, 13, 7, 6.5));
}

void camera(QPainter &p)
{
    QPainterPath body;
    body.moveTo(3, 8.5);
    body.quadTo(3, 7, 4.5, 7);
    body.lineTo(7.5, 7);
    body.lineTo(9.2, 4.5);
    body.lineTo(14.8, 4.5);
    body.lineTo(16.5, 7);
    body.lineTo(19.5, 7);
    body.quadTo(21, 7, 21, 8.5);
    body.lineTo(21, 17.5);
    body.quadTo(21, 19, 19.5, 19);
    body.lineTo(4.5, 19);
    body.quadTo(3, 19, 3, 17.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(12, 12.8), 3.6, 3.6);
}

void bell(QPainter &p)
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
    p.drawPath(body);
    p.drawLine(QPointF(10, 20), QPointF(14, 20));
}

// The head is one closed path, so the same code serves both the outlined and the filled pin: the
// caller sets a brush beforehand for the latter. The needle is a plain line, which a brush does
// not affect.
void pin(QPainter &p)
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
    p.drawPath(head);
    p.drawLine(QPointF(12, 14), QPointF(12, 20.5));
}

void umbrella(QPainter &p)
{
    QPainterPath canopy;
    canopy.moveTo(3, 12);
    // The arc starts at (3, 12), the current point, and ends at (21, 12). Three scallops, each 6
    // wide, then lead back to the start and close the canopy without closeSubpath.
    canopy.arcTo(QRectF(3, 4, 18, 16), 180, -180);
    canopy.quadTo(18, 10, 15, 12);
    canopy.quadTo(12, 10, 9, 12);
    canopy.quadTo(6, 10, 3, 12);
    p.drawPath(canopy);
    p.drawLine(QPointF(12, 12), QPointF(12, 19));
    p.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
}

void bookmark(QPainter &p)
{
    p.drawPolygon(QPolygonF({QPointF(6.5, 3.5), QPointF(17.5, 3.5), QPointF(17.5, 20.5),
                             QPointF(12, 16), QPointF(6.5, 20.5)}));
}

void group(QPainter &p)
{
    p.drawEllipse(QPointF(9, 8.5), 3.5, 3.5);
    QPainterPath front;
    front.moveTo(2.5, 20);
    front.cubicTo(2.5, 15.5, 5.5, 13.5, 9, 13.5);
    front.cubicTo(12.5, 13.5, 15.5, 15.5, 15.5, 20);
    p.drawPath(front);
    QPainterPath back;
    back.moveTo(15, 5.2);
    // Sweeping 240 degrees clockwise from 120 leaves the left third of the circle open, on the
    // side facing the front head, so the second person seems to stand behind the first.
    back.arcTo(QRectF(14, 5, 6.5, 6.5), 120, -240);
    back.moveTo(17, 13.8);
    back.cubicTo(19.8, 14.4, 21.5, 16.5, 21.5, 20);
    p.drawPath(back);
}

void place(QPainter &p)
{
    QPainterPath drop;
    drop.moveTo(12, 21.5);
    drop.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
    // The box is centred on (12, 9.5), so the arc picks up at (5, 9.5), where the left curve
    // ended, and leaves at (19, 9.5) for the right one.
    drop.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
    drop.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
    drop.addEllipse(QPointF(12, 9.5), 2.6, 2.6);
    p.drawPath(drop);
}

void notInterested(QPainter &p)
{
    // The radius fixes the ends of the slash: 8.5 * 0.7071 is about 6, so it runs from 12 - 6 to
    // 12 + 6 on both axes.
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    // The slash runs at 45° from rim to rim.
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
}

void addReaction(QPainter &p)
{
    QPainterPath face;
    // arcMoveTo places the start on the rim; a plain arcTo would first draw a line from the
    // origin. From 50 degrees a sweep of 310 ends at three o'clock, which leaves the upper right
    // open for the plus.
    face.arcMoveTo(QRectF(2.5, 4, 16, 16), 50);
    face.arcTo(QRectF(2.5, 4, 16, 16), 50, 310);
    p.drawPath(face);
    // A point drawn with the round-capped pen becomes a dot as wide as the stroke.
    p.drawPoint(QPointF(7.8, 10.5));
    p.drawPoint(QPointF(13.2, 10.5));
    QPainterPath smile;
    smile.moveTo(7, 14.5);
    smile.quadTo(10.5, 17.5, 14, 14.5);
    p.drawPath(smile);
    p.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
    p.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
}

void agenda(QPainter &p)
{
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 2.5, 2.5);
    p.drawLine(QPointF(8, 9), QPointF(16, 9));
    p.drawLine(QPointF(8, 12.5), QPointF(16, 12.5));
    p.drawLine(QPointF(8, 16), QPointF(13, 16));
}

// The handle leaves the rim at 45 degrees, where both offsets are radius * 0.7071. The handle
// argument is its extent along each axis, not its length: radius 6 and handle 6.5 at (10, 10) give
// a line from about 14.24 to 20.74, some 9.2 long.
void magnifier(QPainter &p, const QPointF &centre, qreal radius, qreal handle)
{
    p.drawEllipse(centre, radius, radius);
    const qreal reach = radius * 0.7071;
    p.drawLine(centre + QPointF(reach, reach), centre + QPointF(reach + handle, reach + handle));
}

void personSearch(QPainter &p)
{
    p.drawEllipse(QPointF(9.5, 7.5), 3.6, 3.6);
    QPainterPath shoulders;
    shoulders.moveTo(3, 20);
    shoulders.cubicTo(3, 15.5, 6, 13.5, 9.5, 13.5);
    // The right shoulder stops at x 12.4, short of the lens, whose left edge lies at 13.7.
    shoulders.cubicTo(10.6, 13.5, 11.6, 13.7, 12.4, 14.1);
    p.drawPath(shoulders);
    magnifier(p, QPointF(16.6, 16.2), 2.9, 2.8);
}

void verifiedUser(QPainter &p)
{
    QPainterPath shield;
    shield.moveTo(12, 2.8);
    shield.lineTo(19.5, 5.8);
    shield.cubicTo(19.5, 13, 16.6, 18.4, 12, 21.2);
    shield.cubicTo(7.4, 18.4, 4.5, 13, 4.5, 5.8);
    shield.closeSubpath();
    p.drawPath(shield);
    p.drawPolyline(QPolygonF({QPointF(8.6, 12), QPointF(11, 14.4), QPointF(15.6, 9.6)}));
}

void cloud(QPainter &p)
{
    QPainterPath outline;
    outline.moveTo(7, 19);
    outline.cubicTo(4.2, 19, 2.5, 17, 2.5, 14.7);
    outline.cubicTo(2.5, 12.4, 4.3, 10.6, 6.6, 10.5);
    outline.cubicTo(7.3, 7.4, 9.6, 5.2, 12.6, 5.2);
    outline.cubicTo(15.9, 5.2, 18.3, 7.7, 18.6, 10.8);
    outline.cubicTo(20.4, 11.2, 21.6, 12.8, 21.6, 14.8);
    outline.cubicTo(21.6, 17.1, 19.8, 19, 17.4, 19);
    outline.closeSubpath();
    p.drawPath(outline);
}

// Dots are filled without a pen, so the stroke does not widen their radius. This overwrites the
// caller's pen and brush, which is why the colour comes in as an argument and the caller has to
// restore the painter.
void more(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const qreal y : {5.5, 12.0, 18.5})
        p.drawEllipse(QPointF(12, y), 1.9, 1.9);
}

void refresh(QPainter &p)
{
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
    // The arc runs from 60 to 350 degrees and leaves a gap of 70 on the right. The arrow head's
    // corner at (16.5, 6.1) sits near the arc's start, at about (15.75, 5.5).
    arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 290);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(15.2, 2.8);
    head.lineTo(16.5, 6.1);
    head.lineTo(13.0, 7.0);
    p.drawPath(head);
}

// Everything is measured from the head's centre, so moving or scaling that moves the whole figure.
// With scale 0.95 at (8.5, 7.5) the head radius is 3.23 and the shoulders span x 2.3 to 14.7. The
// stroke width is not affected by scale.
void person(QPainter &p, const QPointF &head, qreal scale)
{
    p.drawEllipse(head, 3.4 * scale, 3.4 * scale);
    QPainterPath body;
    const qreal w = 6.5 * scale;
    const qreal top = head.y() + 5.6 * scale;
    body.moveTo(head.x() - w, top + 6 * scale);
    body.cubicTo(head.x() - w, top + 1.2 * scale, head.x() - w * 0.55, top, head.x(), top);
    body.cubicTo(head.x() + w * 0.55, top, head.x() + w, top + 1.2 * scale, head.x() + w,
                 top + 6 * scale);
    p.drawPath(body);
}

void groupAdd(QPainter &p)
{
    person(p, QPointF(8.5, 7.5), 0.95);
    QPainterPath second;
    second.moveTo(14.2, 4.6);
    second.arcTo(QRectF(12.4, 4.1, 6.6, 6.6), 120, -240);
    p.drawPath(second);
    // The plus begins at x 16, clear of the shoulders that end near 14.7.
    p.drawLine(QPointF(19, 15.5), QPointF(19, 21.5));
    p.drawLine(QPointF(16, 18.5), QPointF(22, 18.5));
}

void beach(QPainter &p, bool filled)
{
    QPainterPath canopy;
    canopy.moveTo(3.5, 11);
    canopy.cubicTo(4.5, 5.5, 8.5, 3, 12, 3);
    canopy.cubicTo(15.5, 3, 19.5, 5.5, 20.5, 11);
    canopy.quadTo(18.25, 9.4, 16, 11);
    canopy.quadTo(14, 9.4, 12, 11);
    canopy.quadTo(10, 9.4, 8, 11);
    canopy.quadTo(5.75, 9.4, 3.5, 11);
    if (filled) {
        // The fill takes the pen's colour, so canopy and outline match. The brush has to go again
        // before the sand is drawn, because drawPath fills open paths too, as if their ends were
        // joined.
        p.setBrush(p.pen().color());
        p.drawPath(canopy);
        p.setBrush(Qt::NoBrush);
    } else {
        p.drawPath(canopy);
    }
    p.drawLine(QPointF(12, 11), QPointF(12, 19));
    QPainterPath sand;
    sand.moveTo(3, 20.5);
    sand.quadTo(7.5, 18, 12, 20.5);
    sand.quadTo(16.5, 23, 21, 20.5);
    p.drawPath(sand);
}

void logout(QPainter &p)
{
    QPainterPath door;
    door.moveTo(13, 4);
    door.lineTo(6, 4);
    door.quadTo(4, 4, 4, 6);
    door.lineTo(4, 18);
    door.quadTo(4, 20, 6, 20);
    door.lineTo(13, 20);
    p.drawPath(door);
    // The door frame is left open on its right side, and the arrow's shaft passes through that
    // gap.
    p.drawLine(QPointF(9.5, 12), QPointF(20.5, 12));
    p.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
}

void search(QPainter &p)
{
    p.drawEllipse(QPointF(10.5, 10.5), 6.2, 6.2);
    // The handle starts at 15.2, just beyond the rim, which crosses the diagonal at about 14.9.
    p.drawLine(QPointF(15.2, 15.2), QPointF(20.5, 20.5));
}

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

void trash(QPainter &p)
{
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(
        QPolygonF({QPointF(9, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(15, 6.5)}));
    p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20), QPointF(17, 20), QPointF(18, 6.5)}));
    p.drawLine(QPointF(10, 10), QPointF(10, 16.5));
    p.drawLine(QPointF(14, 10), QPointF(14, 16.5));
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
    // The left side runs down past the bubble's bottom edge at 16.5 to y 20.5, and the slanted
    // line before it completes the tail.
    bubble.lineTo(4.5, 6.5);
    bubble.quadTo(4.5, 4, 6, 4);
    p.drawPath(bubble);
    p.drawLine(QPointF(12.5, 7), QPointF(12.5, 13.5));
    p.drawLine(QPointF(9.25, 10.25), QPointF(15.75, 10.25));
}

void layersClear(QPainter &p)
{
    p.drawPolygon(
        QPolygonF({QPointF(12, 3.5), QPointF(20.5, 8.5), QPointF(12, 13.5), QPointF(3.5, 8.5)}));
    // Only the lower edge of the second sheet is drawn, as the first one would hide the rest.
    p.drawPolyline(QPolygonF({QPointF(3.5, 13), QPointF(12, 18), QPointF(20.5, 13)}));
    p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
}

// The horizontal bar is common to both signs; plus adds the upright.
void circled(QPainter &p, bool plus)
{
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus)
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
}

void send(QPainter &p)
{
    p.drawPolygon(QPolygonF({QPointF(3.5, 4.5), QPointF(21, 12), QPointF(3.5, 19.5),
                             QPointF(6, 12)}));
    p.drawLine(QPointF(6, 12), QPointF(13, 12));
}

void bulletList(QPainter &p)
{
    for (const qreal y : {6.5, 12.0, 17.5}) {
        p.drawPoint(QPointF(4.5, y));
        p.drawLine(QPointF(8.5, y), QPointF(20, y));
    }
}

void picture(QPainter &p)
{
    p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.2, 2.2);
    // The ridge starts and ends on the frame's sides, x 3.5 and 20.5, so it needs no closing line.
    p.drawPolyline(QPolygonF({QPointF(3.5, 16.5), QPointF(9, 11), QPointF(13.5, 15.5),
                              QPointF(16, 13), QPointF(20.5, 17.5)}));
    p.drawEllipse(QPointF(15.5, 8.8), 1.6, 1.6);
}

void info(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 16.6));
    p.drawPoint(QPointF(12, 7.6));
}

} // namespace

// Leaves the caller's painter as it was. The scale comes from the box's width alone, so the box
// should be square: a taller one is filled from its top only.
void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translation comes before scaling, so the box's corner is taken in the caller's units and not
    // in glyph units.
    painter.translate(box.topLeft());
    const qreal scale = box.width() / st.glyph.size;
    painter.scale(scale, scale);
    // The pen width is in glyph units and grows with the scale: on a 24 unit grid, a 48 wide box
    // doubles the stroke.
    painter.setPen(QPen(colour, st.glyph.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // There is no default, so a value without a case paints nothing, and the restore below still
    // runs.
    switch (icon) {
    case LineIcon::more:
        more(painter, colour);
        break;
    case LineIcon::refresh:
        refresh(painter);
        break;
    case LineIcon::groupAdd:
        groupAdd(painter);
        break;
    case LineIcon::beach:
        beach(painter, false);
        break;
    case LineIcon::beachFilled:
        beach(painter, true);
        break;
    case LineIcon::logout:
        logout(painter);
        break;
    case LineIcon::search:
        search(painter);
        break;
    case LineIcon::rename:
        pencil(painter);
        break;
    case LineIcon::bell:
        bell(painter);
        break;
    case LineIcon::remove:
        trash(painter);
        break;
    case LineIcon::pinFilled:
        painter.setBrush(colour);
        pin(painter);
        break;
    case LineIcon::addComment:
        bubbleWithPlus(painter);
        break;
    case LineIcon::layersClear:
        layersClear(painter);
        break;
    case LineIcon::minusCircle:
        circled(painter, false);
        break;
    case LineIcon::plusCircle:
        circled(painter, true);
        break;
    case LineIcon::eye:
        eye(painter);
        break;
    case LineIcon::eyeCrossed:
        eye(painter);
        // Crossed icons reuse the plain glyph and add the slash on top, so a change to the glyph
        // reaches both.
        painter.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case LineIcon::close:
        close(painter);
        break;
    case LineIcon::lockClock:
        lockClock(painter);
        break;
    case LineIcon::lockedPhone:
        lockedPhone(painter);
        break;
    case LineIcon::camera:
        camera(painter);
        break;
    case LineIcon::lock:
        padlock(painter, QRectF(5.5, 10.5, 13, 10));
        break;
    case LineIcon::bellOff:
        bell(painter);
        painter.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case LineIcon::pin:
        pin(painter);
        break;
    case LineIcon::chevronRight:
        painter.drawPolyline(QPolygonF({QPointF(10, 7), QPointF(15, 12), QPointF(10, 17)}));
        break;
    case LineIcon::umbrella:
        umbrella(painter);
        break;
    case LineIcon::bookmark:
        bookmark(painter);
        break;
    case LineIcon::group:
        group(painter);
        break;
    case LineIcon::place:
        place(painter);
        break;
    case LineIcon::notInterested:
        notInterested(painter);
        break;
    case LineIcon::addReaction:
        addReaction(painter);
        break;
    case LineIcon::agenda:
        agenda(painter);
        break;
    case LineIcon::searchOff:
        magnifier(painter, QPointF(10, 10), 6, 6.5);
        // The stroke reaches about 4 units from the lens centre, so it stays inside the radius of
        // 6.
        painter.drawLine(QPointF(7.2, 12.8), QPointF(12.8, 7.2));
        break;
    case LineIcon::personSearch:
        personSearch(painter);
        break;
    case LineIcon::verifiedUser:
        verifiedUser(painter);
        break;
    case LineIcon::cloudOff:
        cloud(painter);
        painter.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    case LineIcon::arrowBack:
        painter.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
        painter.drawPolyline(QPolygonF({QPointF(10.5, 6), QPointF(4.5, 12), QPointF(10.5, 18)}));
        break;
    case LineIcon::send:
        send(painter);
        break;
    case LineIcon::check:
        painter.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 7)}));
        break;
    case LineIcon::plus:
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case LineIcon::list:
        bulletList(painter);
        break;
    case LineIcon::image:
        picture(painter);
        break;
    case LineIcon::info:
        info(painter);
        break;
    case LineIcon::chevronLeft:
        // Mirrors chevronRight about x 12: 10 becomes 14 and 15 becomes 9.
        painter.drawPolyline(QPolygonF({QPointF(14, 7), QPointF(9, 12), QPointF(14, 17)}));
        break;
    case LineIcon::download:
        painter.drawLine(QPointF(12, 4.5), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        painter.drawPolyline(
            QPolygonF({QPointF(5, 15.5), QPointF(5, 19.5), QPointF(19, 19.5), QPointF(19, 15.5)}));
        break;
    case LineIcon::openInNew:
        // The frame stops at (11, 5) and (19, 13), leaving the upper right corner free for the
        // arrow.
        painter.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(5, 5), QPointF(5, 19),
                                        QPointF(19, 19), QPointF(19, 13)}));
        painter.drawLine(QPointF(11, 13), QPointF(19, 5));
        painter.drawPolyline(QPolygonF({QPointF(14, 5), QPointF(19, 5), QPointF(19, 10)}));
        break;
    case LineIcon::errorOutline:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 7.4), QPointF(12, 12.8));
        painter.drawPoint(QPointF(12, 16.4));
        break;
    }
    painter.restore();
}

// Renders the icon for normal and double density screens. The colour is baked into the pixels, so
// a change of palette needs a new set.
QIcon lineIconSet(LineIcon icon, const QColor &colour, int size)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before the painter opens, so drawing uses logical units: for size 24 the second
        // pixmap has 48 pixels a side but still takes a 24 by 24 box.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, so it has to be cleared before strokes go on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintLineIcon(painter, icon, QRectF(0, 0, size, size), colour);
        // Painting must finish before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace kiveta

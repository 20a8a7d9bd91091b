/*
 * Draws the home screen's icons as vector shapes on one shared grid and turns them into a QIcon
 * when asked. paintHomeIcon maps the grid onto the target box, sets a round pen with no brush and
 * hands over to the helper for the icon. The helpers rely on that prepared painter and may change
 * its pen or brush, since the caller's state is restored afterwards. homeIcon goes through the
 * same painting once per pixel density.
 */
#include "app/ui/home/home_icons.h"

#include "app/ui/home/home_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome;

// Coordinates below are on the 24 by 24 glyph grid.
void more(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const qreal y : {5.5, 12.0, 18.5})
        p.drawEllipse(QPointF(12, y), 1.9, 1.9);
}

void refresh(QPainter &p)
{
    // Qt counts angles counter-clockwise from three o'clock, so the arc runs from 60 to 350
    // degrees and leaves a 70 degree gap at the upper right, with the arrow head at its start.
    // Without arcMoveTo a line from the origin would lead into the arc.
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
    arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 290);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(15.2, 2.8);
    head.lineTo(16.5, 6.1);
    head.lineTo(13.0, 7.0);
    p.drawPath(head);
}

// The body is an open curve hung from the head's centre: with head (9, 7.5) and scale 1 it rises
// from (2.5, 19.1) to (9, 13.1) and falls to (15.5, 19.1).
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

void personSearch(QPainter &p)
{
    person(p, QPointF(9, 7.5), 1.0);
    p.drawEllipse(QPointF(17.2, 15.8), 3.0, 3.0);
    p.drawLine(QPointF(19.4, 18.0), QPointF(21.6, 20.2));
}

void groupAdd(QPainter &p)
{
    person(p, QPointF(8.5, 7.5), 0.95);
    QPainterPath second;
    second.moveTo(14.2, 4.6);
    // The negative sweep runs clockwise from 120 to -120 degrees, leaving the second head open on
    // the left, towards the first person. The path starts close to the arc's first point, so the
    // joining line is hardly visible.
    second.arcTo(QRectF(12.4, 4.1, 6.6, 6.6), 120, -240);
    p.drawPath(second);
    p.drawLine(QPointF(19, 15.5), QPointF(19, 21.5));
    p.drawLine(QPointF(16, 18.5), QPointF(22, 18.5));
}

void beach(QPainter &p, const QColor &colour, bool filled)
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
        p.setBrush(colour);
        p.drawPath(canopy);
        // The sand below is an open path, and a brush left set would fill the area between its
        // curve and its chord.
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
    p.drawLine(QPointF(9.5, 12), QPointF(20.5, 12));
    p.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
}

void search(QPainter &p)
{
    p.drawEllipse(QPointF(10.5, 10.5), 6.2, 6.2);
    p.drawLine(QPointF(15.2, 15.2), QPointF(20.5, 20.5));
}

} // namespace

void paintHomeIcon(QPainter &painter, HomeIcon icon, const QRectF &box, const QColor &colour,
                   bool filled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Only the width sets the scale, so a box that is not square gets a glyph fitted to its width.
    // The pen width is in grid units and grows with it.
    const qreal scale = box.width() / st.glyph.size;
    painter.scale(scale, scale);
    painter.setPen(QPen(colour, st.glyph.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case HomeIcon::more:
        more(painter, colour);
        break;
    case HomeIcon::refresh:
        refresh(painter);
        break;
    case HomeIcon::personSearch:
        personSearch(painter);
        break;
    case HomeIcon::groupAdd:
        groupAdd(painter);
        break;
    case HomeIcon::beach:
        beach(painter, colour, filled);
        break;
    case HomeIcon::logout:
        logout(painter);
        break;
    case HomeIcon::search:
        search(painter);
        break;
    }
    painter.restore();
}

QIcon homeIcon(HomeIcon icon, const QColor &colour, int size, bool filled)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before the painter opens, so that painting uses logical units: for size 20 the
        // second pixmap has 40 by 40 pixels, yet the box stays 20 by 20.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintHomeIcon(painter, icon, QRectF(0, 0, size, size), colour, filled);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace kiveta

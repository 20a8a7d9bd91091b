/*
 * Draws the glyphs from paths laid out on a 24 by 24 grid, which paint scales to the caller's box.
 * Small functions build the shapes; paint strokes them for the outline form and fills them for the
 * filled form. Filled shapes with holes come from function-local statics that are built on first
 * use and shared by all painters, so they hold geometry only and take the colour at paint time.
 */
#include "app/ui/widgets/app_glyph_painter.h"

#include "app/ui/widgets/widgets_style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// Shapes on the 24 by 24 grid. Angles in the grid run clockwise from the positive x axis; Qt's
// arcs run the other way, hence the negated angles.
QPainterPath speechBubble()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(3, 4), QPointF(21, 16.4)), 5, 5);
    QPainterPath tail;
    tail.moveTo(7.4, 15);
    tail.lineTo(6.6, 20.4);
    tail.quadTo(6.5, 21, 7.1, 20.7);
    tail.lineTo(12.4, 15);
    tail.closeSubpath();
    // United into one contour, so the outline form shows no line where the tail meets the bubble.
    return body.united(tail);
}

QPainterPath foldedMap()
{
    QPainterPath outline;
    outline.moveTo(3, 6.6);
    outline.lineTo(9, 4.5);
    outline.lineTo(15, 6.6);
    outline.lineTo(21, 4.5);
    outline.lineTo(21, 17.4);
    outline.lineTo(15, 19.5);
    outline.lineTo(9, 17.4);
    outline.lineTo(3, 19.5);
    outline.closeSubpath();
    return outline;
}

QPainterPath mapFolds()
{
    // Each moveTo starts a separate line; the ends are corners of foldedMap and must move with
    // them.
    QPainterPath folds;
    folds.moveTo(9, 4.5);
    folds.lineTo(9, 17.4);
    folds.moveTo(15, 6.6);
    folds.lineTo(15, 19.5);
    return folds;
}

// The folds cut through the whole sheet, leaving three panels.
QPainterPath mapSlits()
{
    QPainterPath slits;
    // Each slit is centred on its fold: the first runs from x = 7.9 to 10.1, the second from 13.9
    // to 16.1.
    slits.addRect(QRectF(9 - 1.1, 0, 2.2, 24));
    slits.addRect(QRectF(15 - 1.1, 0, 2.2, 24));
    return slits;
}

QPainterPath shoulders()
{
    QPainterPath curve;
    curve.moveTo(4.6, 20.2);
    curve.cubicTo(4.6, 16.6, 7.9, 14.2, 12, 14.2);
    curve.cubicTo(16.1, 14.2, 19.4, 16.6, 19.4, 20.2);
    return curve;
}

QPainterPath routeLine()
{
    // The radius is half the distance between the route's rows: the first bend turns clockwise
    // from (15, 5.5) to (15, 12), the second counterclockwise from (9, 12) to (9, 18.5). The line
    // starts at 8.6 = 6 + 2.6 and ends at 15.4 = 18 - 2.6, the edges of the dots in routeDots.
    const qreal r = 3.25;
    QPainterPath line;
    line.moveTo(8.6, 5.5);
    line.lineTo(15, 5.5);
    line.arcTo(QRectF(15 - r, 8.75 - r, 2 * r, 2 * r), 90, -180);
    line.lineTo(9, 12);
    line.arcTo(QRectF(9 - r, 15.25 - r, 2 * r, 2 * r), 90, 180);
    line.lineTo(15.4, 18.5);
    return line;
}

QPainterPath routeDots()
{
    QPainterPath dots;
    dots.addEllipse(QPointF(6, 5.5), 2.6, 2.6);
    dots.addEllipse(QPointF(18, 18.5), 2.6, 2.6);
    return dots;
}

QPainterPath needle()
{
    QPainterPath shape;
    shape.moveTo(16.6, 7.4);
    shape.lineTo(13.5, 13.5);
    shape.lineTo(7.4, 16.6);
    shape.lineTo(10.5, 10.5);
    shape.closeSubpath();
    return shape;
}

QPainterPath gearContour()
{
    QPainterPath contour;
    // One tooth and one gap per 60 degrees. For j = 0 the tooth spans -10.2 to 10.2 on the outer
    // circle and the gap 16.2 to 43.8 on the inner one; arcTo joins them with straight flanks, and
    // the next tooth starts at 49.8.
    for (int j = 0; j < 6; ++j) {
        const qreal outerStart = j * 60 - 10.2;
        const qreal innerStart = j * 60 + 30 - 13.8;
        const QRectF outer(12 - 9.3, 12 - 9.3, 18.6, 18.6);
        const QRectF inner(12 - 6.9, 12 - 6.9, 13.8, 13.8);
        // Without this move the first arcTo would draw a line from the path's origin.
        if (j == 0)
            contour.arcMoveTo(outer, -outerStart);
        contour.arcTo(outer, -outerStart, -20.4);
        contour.arcTo(inner, -innerStart, -27.6);
    }
    contour.closeSubpath();
    return contour;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// The filled forms cut their holes once; the subtraction is too costly for every paint.
const QPainterPath &filledMap()
{
    static const QPainterPath path = foldedMap().subtracted(mapSlits());
    return path;
}

const QPainterPath &filledInfo()
{
    // Half the stroke is added so that the disc reaches the outer edge of the outlined ring: 8.6 +
    // 0.95 = 9.55 for a stroke of 1.9.
    static const QPainterPath path =
        circle({12, 12}, 8.6 + st.glyph.stroke / 2).subtracted(needle());
    return path;
}

const QPainterPath &filledGear()
{
    static const QPainterPath path = gearContour().subtracted(circle({12, 12}, 3.1));
    return path;
}

} // namespace

void AppGlyphPainter::paint(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    const qreal scale = box.width() / st.glyph.size;
    painter.scale(scale, scale);
    // The pen width is in grid units and grows with the scale: 1.9 becomes 3.8 pixels in a box 48
    // wide.
    const QPen stroke(colour, st.glyph.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const auto draw = [&](const QPainterPath &path) {
        if (filled) {
            painter.fillPath(path, colour);
        } else {
            painter.strokePath(path, stroke);
        }
    };
    switch (glyph) {
    case AppGlyph::chats:
        draw(speechBubble());
        break;
    case AppGlyph::map:
        if (filled) {
            painter.fillPath(filledMap(), colour);
        } else {
            painter.strokePath(foldedMap(), stroke);
            painter.strokePath(mapFolds(), stroke);
        }
        break;
    case AppGlyph::person:
        if (filled) {
            QPainterPath body = shoulders();
            body.closeSubpath();
            painter.fillPath(circle({12, 8.2}, 3.9), colour);
            painter.fillPath(body, colour);
        } else {
            painter.strokePath(circle({12, 8.2}, 3.9), stroke);
            painter.strokePath(shoulders(), stroke);
        }
        break;
    case AppGlyph::tracks:
        // Stroked in both forms, as a fill would colour the areas inside the bends; only the dots
        // change.
        painter.strokePath(routeLine(), stroke);
        draw(routeDots());
        break;
    case AppGlyph::info:
        if (filled) {
            painter.fillPath(filledInfo(), colour);
        } else {
            painter.strokePath(circle({12, 12}, 8.6), stroke);
            painter.fillPath(needle(), colour);
        }
        break;
    case AppGlyph::settings:
        if (filled) {
            painter.fillPath(filledGear(), colour);
        } else {
            painter.strokePath(gearContour(), stroke);
            painter.strokePath(circle({12, 12}, 3.1), stroke);
        }
        break;
    }
    painter.restore();
}

bool AppGlyphPainter::shouldRepaint(const AppGlyphPainter &previous) const
{
    // The box is not part of the look, so a change of size is not noticed here.
    return glyph != previous.glyph || filled != previous.filled || colour != previous.colour;
}

} // namespace kiveta

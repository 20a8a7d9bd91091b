#pragma once
// The application's own glyphs, drawn as outlines or filled at any size: chats (speech bubble),
// map (folded map), tracks (a route between two dots), person (head and shoulders), info
// (compass) and settings (gear).

#include "app/core/app_enums.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace kiveta {

struct AppGlyphPainter
{
    AppGlyph glyph = AppGlyph::chats;
    bool filled = false;
    QColor colour;

    // Paints into a square box; the box's width sets the scale.
    void paint(QPainter &painter, const QRectF &box) const;
    bool shouldRepaint(const AppGlyphPainter &previous) const;
};

} // namespace kiveta

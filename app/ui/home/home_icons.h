#pragma once
// The icons of the home page's bars, menus and search field, drawn on the glyph grid at any
// size; the beach may be filled.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kiveta {

enum class HomeIcon { more, refresh, personSearch, groupAdd, beach, logout, search };

void paintHomeIcon(QPainter &painter, HomeIcon icon, const QRectF &box, const QColor &colour,
                   bool filled = false);
// The icon at its size for screens of scale 1 and 2, for menus.
QIcon homeIcon(HomeIcon icon, const QColor &colour, int size, bool filled = false);

} // namespace kiveta

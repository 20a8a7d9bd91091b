/*
 * Holds a glyph's look in a fixed square widget and paints it over the whole widget.
 */
#include "app/ui/widgets/app_glyph_icon.h"

#include <QPainter>

namespace kiveta {

AppGlyphIcon::AppGlyphIcon(AppGlyph glyph, bool filled, const QColor &colour, int size,
                           QWidget *parent)
    : QWidget(parent)
    , m_painter{glyph, filled, colour}
{
    setFixedSize(size, size);
}

void AppGlyphIcon::setGlyph(const AppGlyphPainter &painter)
{
    // Compared before the assignment, since afterwards the old look is gone and the two would
    // always match.
    const bool changed = painter.shouldRepaint(m_painter);
    m_painter = painter;
    if (changed)
        update();
}

void AppGlyphIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, QRectF(rect()));
}

} // namespace kiveta

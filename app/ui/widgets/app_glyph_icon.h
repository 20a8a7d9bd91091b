#pragma once
// One application glyph as a square widget of a given size, for rails, rows and menus.

#include "app/ui/widgets/app_glyph_painter.h"

#include <QWidget>

namespace kiveta {

class AppGlyphIcon : public QWidget
{
    Q_OBJECT
public:
    AppGlyphIcon(AppGlyph glyph, bool filled, const QColor &colour, int size,
                 QWidget *parent = nullptr);

    const AppGlyphPainter &glyph() const { return m_painter; }
    // Repaints only when the glyph, the fill or the colour changed.
    void setGlyph(const AppGlyphPainter &painter);
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppGlyphPainter m_painter;
};

} // namespace kiveta

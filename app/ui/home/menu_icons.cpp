/*
 * Draws a menu entry's icon as emoji text when there is one and as a line icon otherwise, and
 * wraps that choice in a callable for later painting.
 */
#include "app/ui/home/menu_icons.h"

#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"

#include <QPainter>

namespace kiveta {

void paintMenuIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &colour,
                   const std::optional<QString> &emoji)
{
    if (emoji) {
        painter.save();
        QFont font = painter.font();
        font.setFamilies({kEmojiFontFamily});
        // A 20-pixel box gives an 18-pixel font; the box must be at least 3 pixels high, since Qt
        // rejects a pixel size of zero.
        font.setPixelSize(int(box.height()) - 2);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, *emoji);
        painter.restore();
        return;
    }
    paintLineIcon(painter, icon, box, colour);
}

IconPainter menuIconPainter(LineIcon icon, std::optional<QString> emoji)
{
    return [icon, emoji](QPainter &painter, const QRectF &box, const QColor &colour) {
        paintMenuIcon(painter, icon, box, colour, emoji);
    };
}

} // namespace kiveta

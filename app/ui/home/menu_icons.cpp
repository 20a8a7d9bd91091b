#include "app/ui/home/menu_icons.h"

#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"

#include <QPainter>

namespace kiveta {

namespace {

LineIcon lineIconOf(MenuIcon icon)
{
    switch (icon) {
    case MenuIcon::rename:
        return LineIcon::rename;
    case MenuIcon::bell:
        return LineIcon::bell;
    case MenuIcon::bellOff:
        return LineIcon::bellOff;
    case MenuIcon::remove:
        return LineIcon::remove;
    case MenuIcon::leave:
        return LineIcon::logout;
    case MenuIcon::pin:
        return LineIcon::pin;
    case MenuIcon::pinFilled:
        return LineIcon::pinFilled;
    case MenuIcon::addComment:
        return LineIcon::addComment;
    case MenuIcon::layersClear:
        return LineIcon::layersClear;
    case MenuIcon::minusCircle:
        return LineIcon::minusCircle;
    case MenuIcon::plusCircle:
        return LineIcon::plusCircle;
    case MenuIcon::beach:
    case MenuIcon::island:
        break;
    }
    return LineIcon::umbrella;
}

} // namespace

void paintMenuIcon(QPainter &painter, MenuIcon icon, const QRectF &box, const QColor &colour,
                   const std::optional<QString> &emoji)
{
    if (icon == MenuIcon::island && emoji) {
        painter.save();
        QFont font = painter.font();
        font.setFamilies({kEmojiFontFamily});
        font.setPixelSize(int(box.height()) - 2);
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, *emoji);
        painter.restore();
        return;
    }
    paintLineIcon(painter, lineIconOf(icon), box, colour);
}

IconPainter menuIconPainter(MenuIcon icon, std::optional<QString> emoji)
{
    return [icon, emoji](QPainter &painter, const QRectF &box, const QColor &colour) {
        paintMenuIcon(painter, icon, box, colour, emoji);
    };
}

} // namespace kiveta

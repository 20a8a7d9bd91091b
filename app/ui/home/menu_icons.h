#pragma once
// The icons of the chat list's menu entries, drawn on the glyph grid at any size; an island's
// entry shows the island's emoji instead when it has one.

#include "app/ui/home/chat_menu_entries.h"
#include "app/ui/widgets/menu_row.h"

namespace kiveta {

void paintMenuIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &colour,
                   const std::optional<QString> &emoji = std::nullopt);
IconPainter menuIconPainter(LineIcon icon, std::optional<QString> emoji = std::nullopt);

} // namespace kiveta

#pragma once
// A text button inside a bubble ("Повторить", "Убрать"): its label bold and underlined.

#include "app/ui/chat/bubble/bubble_theme.h"

#include <QSizeF>
#include <QString>

class QPainter;

namespace kiveta {

struct BubbleActionButton
{
    QString label{};

    QSizeF size(const BubbleTheme &theme) const;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour,
               const BubbleTheme &theme) const;
};

} // namespace kiveta

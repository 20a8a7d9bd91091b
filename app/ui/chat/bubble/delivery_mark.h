#pragma once
// The glyphs of an own message's delivery state: a clock while it is sent, one check once the
// server has it, two once someone has read it, an exclamation in a circle when it failed.

#include "app/ui/chat/bubble/bubble_input.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace kiveta {

// The glyph's side; 0 for none.
double deliveryMarkSize(DeliveryMark mark);
// What a screen reader says for it.
QString deliveryMarkText(DeliveryMark mark);
void paintDeliveryMark(QPainter &painter, DeliveryMark mark, const QRectF &box,
                       const QColor &colour);

} // namespace kiveta

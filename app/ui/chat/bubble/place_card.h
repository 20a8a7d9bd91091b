#pragma once
// A place in a message: its map picture when the message carries one, else a pin on a plain
// box, then the place's name and coordinates.

#include "app/model/payload_kinds.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/markup/elided_text.h"

#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace kiveta {

class PlaceCard
{
public:
    void set(const PlacePayload &place, const BubbleTheme &theme);
    qreal layOut(qreal width);
    void paint(QPainter &painter, QPointF topLeft, const QColor &titleColour,
               const QColor &secondaryColour, const BubbleTheme &theme) const;
    QString accessibleText() const;

private:
    PlacePayload m_place;
    QImage m_image;
    ElidedText m_title;
    ElidedText m_coordinates;
    QRectF m_imageBox;
    qreal m_titleTop = 0;
    qreal m_coordinatesTop = 0;
    mutable QPixmap m_scaled;
};

} // namespace kiveta

#pragma once
// The chips above a row: the day chip (neutral, centred, with room above and below) and the
// topic chip (accent, centred, with room below).

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/markup/elided_text.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace kiveta {

class FeedChip
{
public:
    enum class Kind { day, topic };

    void set(Kind kind, const QString &text, const BubbleTheme &theme);
    // The height the chip takes in the row at the width, its margins included.
    qreal layOut(qreal width);
    void paint(QPainter &painter, QPointF topLeft, const BubbleTheme &theme) const;
    QRectF box() const { return m_box; } // relative to the chip's top left
    const QString &text() const { return m_text; }

private:
    Kind m_kind = Kind::day;
    QString m_text;
    ElidedText m_label;
    QRectF m_box;
    QPointF m_labelAt;
};

} // namespace kiveta

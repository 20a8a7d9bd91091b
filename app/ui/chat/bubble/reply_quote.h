#pragma once
// The quoted message inside a reply: a bar in the author's colour, the quoted photo's thumbnail
// when it has one, the author's name and up to two lines of the quoted text.

#include "app/ui/chat/bubble/bubble_input.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/markup/elided_text.h"

#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace kiveta {

// A replied photo's encoded preview, decoded no wider than a quote shows it.
QImage decodeThumbnail(const QByteArray &bytes);

class ReplyQuote
{
public:
    void set(const ReplyQuoteContent &content, const BubbleTheme &theme, const QColor &textColour,
             const QColor &metaColour);
    // The height at the width; naturalWidth tells how much of it the quote needs.
    qreal layOut(qreal width);
    qreal naturalWidth() const { return m_natural; }
    void paint(QPainter &painter, QPointF topLeft, qreal height) const;
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }

private:
    ReplyQuoteContent m_content;
    QImage m_thumbnail;
    QColor m_barColour;
    QColor m_nameColour;
    QColor m_textColour;
    ElidedText m_name;
    ElidedText m_text;
    qreal m_columnX = 0;
    qreal m_nameHeight = 0;
    qreal m_natural = 0;
    mutable QPixmap m_scaled;
};

} // namespace kiveta

#pragma once
// Text of the painted topic views: fonts sized in logical pixels, and text laid out in a box over
// a few lines, the last one cut with an ellipsis when the text goes on, with emoji in the colour
// font.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kiveta {

// `pixels` at the 96 dpi the other sizes of the views are given at.
QFont topicFont(const QFont &base, qreal pixels, QFont::Weight weight);

// What laid-out text takes: its whole size and where its last line ends, from its top left.
struct TopicTextBox
{
    QSizeF size{};
    qreal lastLineWidth = 0;
    qreal lastLineTop = 0;
    qreal lastLineHeight = 0;
};

// What the text takes within `width` over at most maxLines lines.
TopicTextBox topicTextSize(const QString &text, const QFont &font, qreal width, int maxLines);

// Draws the text from the box's top left within its width.
TopicTextBox paintTopicText(QPainter &painter, const QString &text, const QFont &font,
                            const QColor &colour, const QRectF &box, int maxLines);

} // namespace kiveta

/*
 * Wraps, shortens, measures and draws short texts with QTextLayout. topicTextSize() and
 * paintTopicText() both go through shownLayout(), so equal text, font, width and line limit give
 * the same lines when measured and when drawn. shownLayout() lays the text out once and, if it
 * does not fit, again with an elided last line. sizeOf() then reads the extents from the finished
 * layout.
 */
#include "app/ui/topics/topic_text.h"

#include "app/ui/widgets/emoji_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kiveta {

namespace {

constexpr qreal kReferenceDpi = 96.0;
constexpr qreal kPointsPerInch = 72.0;

// Lays the text out; true when it went on past the lines it may take.
bool layOut(const QString &text, const QFont &font, qreal width, int maxLines, QTextLayout &layout)
{
    layout.setText(text);
    layout.setFont(font);
    QList<QTextLayout::FormatRange> formats;
    for (const TextRun &run : emojiRuns(text)) {
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(run.length);
        range.format.setFontFamilies({kEmojiFontFamily});
        formats.append(range);
    }
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                    : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line beyond the limit is asked for just to learn whether text is left over. It stays
        // in the layout, so readers of the lines must cap their count at maxLines.
        if (layout.lineCount() > maxLines) {
            more = true;
            line.setNumColumns(0);
            line.setPosition(QPointF(0, y));
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Without wrapping the text never reaches a second line, so a single line's overflow shows
    // only in its natural width.
    return more ||
           (maxLines == 1 && layout.lineCount() > 0 && layout.lineAt(0).naturalTextWidth() > width);
}

// The layout of the text as shown: whole lines, the last cut when it goes on.
void shownLayout(const QString &source, const QFont &font, qreal width, int maxLines,
                 QTextLayout &layout)
{
    QString text = source;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!layOut(text, font, width, maxLines, layout))
        return;
    // After an overflow of 2 lines the layout holds 3, and min(3, 2) - 1 picks index 1, the last
    // one shown.
    const QTextLine last = layout.lineAt(std::min(layout.lineCount(), maxLines) - 1);
    const QFontMetricsF metrics(font);
    // Everything from that line's start is elided as one string. Half an ellipsis of slack makes
    // it less likely that the new tail wraps again.
    const QString tail = metrics.elidedText(text.mid(last.textStart()).simplified(), Qt::ElideRight,
                                            width - metrics.horizontalAdvance(QChar(0x2026)) * 0.5);
    // The text before the tail is unchanged, and the emoji runs are found afresh because the
    // tail's characters have moved.
    layOut(text.left(last.textStart()) + tail, font, width, maxLines, layout);
}

TopicTextBox sizeOf(const QTextLayout &layout, int maxLines)
{
    TopicTextBox box;
    for (int i = 0; i < std::min(layout.lineCount(), maxLines); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The first line counts even when empty, so an empty text still has a line's height.
        if (line.textLength() == 0 && i > 0)
            break;
        box.size =
            QSizeF(std::max(box.size.width(), line.naturalTextWidth()), line.y() + line.height());
        box.lastLineWidth = line.naturalTextWidth();
        box.lastLineTop = line.y();
        box.lastLineHeight = line.height();
    }
    return box;
}

} // namespace

QFont topicFont(const QFont &base, qreal pixels, QFont::Weight weight)
{
    QFont font = base;
    // 12 pixels become 12 * 72 / 96 = 9 points.
    font.setPointSizeF(pixels * kPointsPerInch / kReferenceDpi);
    font.setWeight(weight);
    return font;
}

TopicTextBox topicTextSize(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QTextLayout layout;
    shownLayout(text, font, width, maxLines, layout);
    return sizeOf(layout, maxLines);
}

TopicTextBox paintTopicText(QPainter &painter, const QString &text, const QFont &font,
                            const QColor &colour, const QRectF &box, int maxLines)
{
    QTextLayout layout;
    // Only the box's width and top left are used; its height does not limit the drawing.
    shownLayout(text, font, box.width(), maxLines, layout);
    painter.save();
    painter.setPen(colour);
    // Only the lines that may show are drawn.
    for (int i = 0; i < std::min(layout.lineCount(), maxLines); ++i)
        layout.lineAt(i).draw(&painter, box.topLeft());
    painter.restore();
    return sizeOf(layout, maxLines);
}

} // namespace kiveta

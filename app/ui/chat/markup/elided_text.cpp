/*
 * Lays out a text in a limited number of lines and paints it with an ellipsis when it does not
 * fit. set() prepares the text, fonts and measures, layOut() breaks the lines for a width and
 * remembers the result, and naturalWidth() and paint() read the lines it left. So set() comes
 * first, then layOut(), then the other two.
 */
#include "app/ui/chat/markup/elided_text.h"

#include "app/ui/widgets/emoji_text.h"

#include <QColor>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

#include <algorithm>

namespace kiveta {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

} // namespace

void ElidedText::set(const QString &text, const QFont &font, qreal lineHeight, int maxLines,
                     const QList<QTextLayout::FormatRange> &styles)
{
    QString shown = text;
    // One character for one, so the offsets in the caller's styles stay valid.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_layout.setText(shown);
    m_layout.setCacheEnabled(true);
    m_layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    m_layout.setTextOption(option);
    QList<QTextLayout::FormatRange> ranges = styles;
    for (const TextRun &run : emojiRuns(shown)) {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{kEmojiFontFamily});
        ranges.append({int(run.start), int(run.length), format});
    }
    m_layout.setFormats(ranges);
    m_font = font;
    const QFontMetricsF metrics(font);
    m_lineStep = std::max<qreal>(metrics.height(), QFontInfo(font).pixelSize() * lineHeight);
    m_ellipsisWidth = metrics.horizontalAdvance(kEllipsis);
    m_maxLines = std::max(1, maxLines);
    // Matches no real width, so the next layOut() cannot return the height of the previous text.
    m_width = -1;
}

int ElidedText::lay(qreal width, int maxLines, qreal lastWidth)
{
    qreal y = 0;
    int lines = 0;
    m_layout.beginLayout();
    for (;;) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        ++lines;
        line.setLineWidth(lines == maxLines ? lastWidth : width);
        line.setPosition(QPointF(0, y + (m_lineStep - line.height()) / 2));
        y += std::max(m_lineStep, line.height());
        if (lines == maxLines)
            break;
    }
    m_layout.endLayout();
    m_height = y;
    return lines;
}

qreal ElidedText::layOut(qreal width)
{
    if (width == m_width)
        return m_height;
    m_width = width;
    m_elided = false;
    if (m_layout.text().isEmpty()) {
        // Leaves no lines behind, which is what makes paint() return early.
        m_layout.clearLayout();
        m_height = 0;
        return 0;
    }
    // m_width keeps the width as asked, so a repeated call with 0 still finds the stored height.
    width = std::max<qreal>(width, 1);
    // One more line than shown tells whether the text goes on.
    lay(width, m_maxLines + 1, width);
    if (m_layout.lineCount() > m_maxLines) {
        m_elided = true;
        // Breaks the lines again with room for the ellipsis on the last one. This also replaces
        // m_height, which still counted the extra line.
        lay(width, m_maxLines, std::max<qreal>(1, width - m_ellipsisWidth));
    }
    return m_height;
}

qreal ElidedText::naturalWidth() const
{
    qreal widest = 0;
    for (int i = 0; i < m_layout.lineCount(); ++i)
        widest = std::max(widest, m_layout.lineAt(i).naturalTextWidth());
    // The ellipsis may follow a line that is not the widest, so the sum is an upper estimate, held
    // to the width laid out for.
    return m_elided ? std::min(m_width, widest + m_ellipsisWidth) : widest;
}

void ElidedText::paint(QPainter &painter, QPointF topLeft, const QColor &colour) const
{
    if (m_layout.lineCount() == 0)
        return;
    painter.save();
    painter.setPen(colour);
    m_layout.draw(&painter, topLeft);
    if (m_elided) {
        const QTextLine line = m_layout.lineAt(m_layout.lineCount() - 1);
        painter.setFont(m_font);
        // drawText takes a point on the baseline, hence the ascent added to the line's top.
        painter.drawText(topLeft + QPointF(line.naturalTextWidth(), line.y() + line.ascent()),
                         kEllipsis);
    }
    painter.restore();
}

} // namespace kiveta

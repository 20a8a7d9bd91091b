#pragma once
// A plain text of a few lines at most, its last shown line ending in an ellipsis when the text
// goes on, laid out once per width.

#include <QFont>
#include <QString>
#include <QTextLayout>

class QPainter;
class QColor;

namespace kiveta {

class ElidedText
{
public:
    // styles change the look of parts of the text (a bold lead, another colour).
    void set(const QString &text, const QFont &font, qreal lineHeight, int maxLines,
             const QList<QTextLayout::FormatRange> &styles = {});
    // The height at the width; 0 for an empty text.
    qreal layOut(qreal width);
    bool isElided() const { return m_elided; }
    int lineCount() const { return m_layout.lineCount(); }
    // The widest laid-out line with its ellipsis, at most the width laid out at.
    qreal naturalWidth() const;
    void paint(QPainter &painter, QPointF topLeft, const QColor &colour) const;

private:
    int lay(qreal width, int maxLines, qreal lastWidth);

    QTextLayout m_layout;
    QFont m_font;
    qreal m_lineStep = 0;
    qreal m_ellipsisWidth = 0;
    int m_maxLines = 1;
    qreal m_width = -1;
    qreal m_height = 0;
    bool m_elided = false;
};

} // namespace kiveta

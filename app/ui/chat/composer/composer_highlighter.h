#pragma once
// Shows the composer's format spans on its text as the message will show them, without the
// bubble's bars, boxes and hiding: bold, italic, strike, mono and code in their fonts, a quote
// dimmed, a spoiler on a light tint so it stays readable while written.

#include "app/model/format_span.h"

#include <QColor>
#include <QList>
#include <QSyntaxHighlighter>

namespace kiveta {

class ComposerHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit ComposerHighlighter(QTextDocument *document);

    // Offsets count UTF-16 code units of the whole plain text.
    void setSpans(const QList<FormatSpan> &spans);
    const QList<FormatSpan> &spans() const { return m_spans; }
    void setTextColour(const QColor &colour);

protected:
    void highlightBlock(const QString &text) override;

private:
    QList<FormatSpan> m_spans;
    QColor m_textColour;
};

} // namespace kiveta

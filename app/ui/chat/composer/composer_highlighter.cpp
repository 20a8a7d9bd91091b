/*
 * Draws format spans over plain text through QSyntaxHighlighter, which keeps formats in the block
 * layouts and leaves the document's content alone. The setters store a changed value and ask for a
 * new pass where one is needed; highlightBlock() then takes the spans that fall in one paragraph,
 * splits it into blocks and style runs, and formats each run that has a style.
 */
#include "app/ui/chat/composer/composer_highlighter.h"

#include "app/ui/chat/composer/composer_style.h"
#include "app/ui/chat/markup/markup_split.h"

#include <QFont>
#include <QTextBlock>

namespace kiveta {

namespace {

constexpr const auto &st = style::kComposerField;

QTextCharFormat formatFor(std::optional<FormatStyle> block, StyleSet styles, QColor text)
{
    QTextCharFormat format;
    const auto has = [styles](FormatStyle style) { return (styles & styleBit(style)) != 0; };
    if (has(FormatStyle::bold))
        format.setFontWeight(QFont::Bold);
    if (has(FormatStyle::italic))
        format.setFontItalic(true);
    if (has(FormatStyle::strike))
        format.setFontStrikeOut(true);
    if (has(FormatStyle::mono) || block == FormatStyle::code)
        format.setFontFamilies({QStringLiteral("monospace")});
    if (block == FormatStyle::quote) {
        // Until a colour is set, m_textColour is invalid and black stands in. The quote's opacity
        // is a fraction from 0 to 1, the spoiler's tint an alpha from 0 to 255.
        QColor dimmed = text.isValid() ? text : QColor(Qt::black);
        dimmed.setAlphaF(st.quoteOpacity);
        format.setForeground(dimmed);
    }
    if (has(FormatStyle::spoiler)) {
        QColor tint = text.isValid() ? text : QColor(Qt::black);
        tint.setAlpha(st.spoilerTint);
        format.setBackground(tint);
    }
    return format;
}

} // namespace

ComposerHighlighter::ComposerHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{}

void ComposerHighlighter::setSpans(const QList<FormatSpan> &spans)
{
    if (spans == m_spans)
        return;
    m_spans = spans;
    rehighlight();
}

void ComposerHighlighter::setTextColour(const QColor &colour)
{
    if (colour == m_textColour)
        return;
    m_textColour = colour;
    if (!m_spans.isEmpty())
        rehighlight();
}

void ComposerHighlighter::highlightBlock(const QString &text)
{
    // Qt clears a block's formats before each call, so returning here also removes old ones.
    if (m_spans.isEmpty())
        return;
    const int length = int(text.size());
    const QList<FormatSpan> spans = spansWithin(m_spans, currentBlock().position(), length);
    for (const TextBlock &block : splitIntoBlocks(length, spans)) {
        const QList<FormatSpan> inBlock = spansWithin(spans, block.start, block.length);
        for (const StyleRun &run : splitIntoStyleRuns(block.length, inBlock)) {
            if (run.styles == 0 && !block.style)
                continue;
            // setFormat() counts from the start of the paragraph, so the block's start is added to
            // the run's.
            setFormat(block.start + run.start, run.length,
                      formatFor(block.style, run.styles, m_textColour));
        }
    }
}

} // namespace kiveta

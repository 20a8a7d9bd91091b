/*
 * Cuts a text's spans into ranges ready for layout, working on offsets alone once the spans are
 * clamped. Clamping comes first: it brings the ends inside the text and onto grapheme boundaries,
 * and the splitting functions count on that. Blocks are split from the whole text, then the spans
 * are narrowed to one block or segment and split again into style runs or mention segments.
 */
#include "app/ui/chat/markup/markup_split.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>

namespace kiveta {

namespace {

bool isBlockStyle(FormatStyle style)
{
    return style == FormatStyle::quote || style == FormatStyle::code;
}

// Snaps [at, at + len) outwards to grapheme boundaries. Plain text has a boundary after every
// code unit that is not a surrogate or a combining mark, so the finder runs only near such units.
class GraphemeSnap
{
public:
    explicit GraphemeSnap(const QString &text)
        : m_text(text)
    {}

    int down(int at)
    {
        // The text's ends are boundaries already, and returning early keeps simpleBoundary from
        // reading outside the text.
        if (at <= 0 || at >= m_text.size() || simpleBoundary(at))
            return at;
        finder().setPosition(at);
        if (m_finder->isAtBoundary())
            return at;
        return int(m_finder->toPreviousBoundary());
    }

    int up(int at)
    {
        if (at <= 0 || at >= m_text.size() || simpleBoundary(at))
            return at;
        finder().setPosition(at);
        if (m_finder->isAtBoundary())
            return at;
        return int(m_finder->toNextBoundary());
    }

private:
    // Between two units of which neither joins its neighbour.
    bool simpleBoundary(int at) const
    {
        const QChar before = m_text.at(at - 1);
        const QChar after = m_text.at(at);
        // Combining marks start at U+0300 and surrogates lie above it. A carriage return is
        // excluded because it forms one grapheme with a line feed after it.
        const auto plain = [](QChar c) { return c.unicode() < 0x0300 && c != QLatin1Char('\r'); };
        return plain(before) && plain(after);
    }

    QTextBoundaryFinder &finder()
    {
        // Created on the first difficult position and then reused, so plain text never pays for
        // it.
        if (!m_finder)
            m_finder.emplace(QTextBoundaryFinder::Grapheme, m_text);
        return *m_finder;
    }

    // Only a reference, so the text must outlive this object.
    const QString &m_text;
    std::optional<QTextBoundaryFinder> m_finder;
};

} // namespace

QList<FormatSpan> clampFormats(const QString &text, const QList<FormatSpan> &formats)
{
    QList<FormatSpan> result;
    result.reserve(formats.size());
    GraphemeSnap snap(text);
    const qint64 size = text.size();
    for (const FormatSpan &span : formats) {
        const qint64 from = std::clamp<qint64>(span.at, 0, size);
        // The sum is taken in 64 bits, as a start and a length near the int limit would overflow.
        // A negative length counts as 0.
        const qint64 to = std::clamp<qint64>(qint64(span.at) + std::max(span.len, 0), 0, size);
        // Must come before the snapping, which would widen an empty span inside an emoji to the
        // whole emoji.
        if (from >= to)
            continue;
        const int start = snap.down(int(from));
        const int end = snap.up(int(to));
        result.append(FormatSpan{start, end - start, span.style});
    }
    return result;
}

QList<MentionSpan> clampMentions(const QString &text, const QList<MentionSpan> &mentions)
{
    QList<MentionSpan> result;
    result.reserve(mentions.size());
    GraphemeSnap snap(text);
    for (const MentionSpan &mention : mentions) {
        // A mention is dropped whole, not clipped as a format is.
        if (mention.len <= 0 || mention.at < 0 || qint64(mention.at) + mention.len > text.size())
            continue;
        const int start = snap.down(mention.at);
        const int end = snap.up(mention.at + mention.len);
        result.append(MentionSpan{mention.userId, start, end - start});
    }
    return result;
}

// Walks the spans in list order with a cursor at the end of the last block. A span starting before
// the cursor is skipped, so the list should be ordered by start.
QList<TextBlock> splitIntoBlocks(int length, const QList<FormatSpan> &spans)
{
    QList<TextBlock> blocks;
    int cursor = 0;
    bool any = false;
    for (const FormatSpan &span : spans) {
        if (!isBlockStyle(span.style))
            continue;
        any = true;
        if (span.at < cursor)
            continue;
        if (cursor < span.at)
            blocks.append(TextBlock{cursor, span.at - cursor, std::nullopt});
        // With length 4 a span at 2 of length 9 ends at 4 and gives a block of length 2.
        cursor = std::min(length, span.at + span.len);
        blocks.append(TextBlock{span.at, cursor - span.at, span.style});
    }
    // Without block spans there is still one plain block, even for length 0.
    if (!any)
        return {TextBlock{0, length, std::nullopt}};
    if (cursor < length)
        blocks.append(TextBlock{cursor, length - cursor, std::nullopt});
    return blocks;
}

QList<FormatSpan> spansWithin(const QList<FormatSpan> &spans, int start, int length)
{
    QList<FormatSpan> result;
    for (const FormatSpan &span : spans) {
        // A span over 2 to 8 seen from a window starting at 5 becomes start 0, length 3.
        const int from = std::max(span.at, start);
        const int to = std::min(span.at + span.len, start + length);
        if (from < to)
            result.append(FormatSpan{from - start, to - from, span.style});
    }
    return result;
}

QList<MentionSpan> mentionsWithin(const QList<MentionSpan> &mentions, int start, int length)
{
    QList<MentionSpan> result;
    for (const MentionSpan &mention : mentions) {
        const int from = std::max(mention.at, start);
        const int to = std::min(mention.at + mention.len, start + length);
        if (from < to)
            result.append(MentionSpan{mention.userId, from - start, to - from});
    }
    return result;
}

QList<StyleRun> splitIntoStyleRuns(int length, const QList<FormatSpan> &spans)
{
    // Every place where the styles can change becomes a cut. Between neighbouring cuts the set is
    // constant, so testing a run's first unit is enough.
    QList<int> cuts{0, length};
    QList<const FormatSpan *> inline_;
    for (const FormatSpan &span : spans) {
        if (isBlockStyle(span.style))
            continue;
        inline_.append(&span);
        if (span.at > 0 && span.at < length)
            cuts.append(span.at);
        const int end = span.at + span.len;
        if (end > 0 && end < length)
            cuts.append(end);
    }
    if (inline_.isEmpty() || length == 0)
        return {StyleRun{0, length, 0}};
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QList<StyleRun> runs;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const int p = cuts[i];
        const int q = cuts[i + 1];
        StyleSet styles = 0;
        for (const FormatSpan *span : inline_) {
            if (span->at <= p && p < span->at + span->len)
                styles |= styleBit(span->style);
        }
        // Two touching bold spans leave a cut between them without a change of style; it is
        // removed here.
        if (!runs.isEmpty() && runs.last().styles == styles)
            runs.last().length += q - p;
        else
            runs.append(StyleRun{p, q - p, styles});
    }
    return runs;
}

QList<MentionSegment> splitByMentions(int length, const QList<MentionSpan> &mentions)
{
    if (length == 0)
        return {};
    if (mentions.isEmpty())
        return {MentionSegment{0, length, -1}};
    // Indices are sorted, not mentions, so a segment can refer to the caller's list. The stable
    // sort lets the first listed win among equal starts.
    QList<int> order(mentions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return mentions[a].at < mentions[b].at; });

    QList<MentionSegment> segments;
    int cursor = 0;
    for (const int index : order) {
        const MentionSpan &mention = mentions[index];
        // The cursor stays put, so the skipped mention's text falls into the next plain segment.
        if (mention.len <= 0 || mention.at < cursor || mention.at + mention.len > length)
            continue;
        if (cursor < mention.at)
            segments.append(MentionSegment{cursor, mention.at - cursor, -1});
        segments.append(MentionSegment{mention.at, mention.len, index});
        cursor = mention.at + mention.len;
    }
    if (cursor < length)
        segments.append(MentionSegment{cursor, length - cursor, -1});
    return segments;
}

} // namespace kiveta

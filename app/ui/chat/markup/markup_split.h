#pragma once
// The pure cutting of a message text and its spans into what the text view draws: whole-line
// quote and code blocks, runs of inline styles, mention segments. Ranges are offsets and lengths
// in UTF-16 code units of the whole text, so nothing here copies the text.

#include "app/model/format_span.h"
#include "app/model/mention_span.h"

#include <QList>
#include <QString>

#include <optional>

namespace kiveta {

// A set of FormatStyle values, one bit each.
using StyleSet = quint8;

constexpr StyleSet styleBit(FormatStyle style)
{
    return StyleSet(1u << static_cast<unsigned>(style));
}

struct TextBlock
{
    int start = 0;
    int length = 0;
    std::optional<FormatStyle> style{}; // quote, code or none

    bool operator==(const TextBlock &) const = default;
};

struct StyleRun
{
    int start = 0;
    int length = 0;
    StyleSet styles = 0;

    bool operator==(const StyleRun &) const = default;
};

struct MentionSegment
{
    int start = 0;
    int length = 0;
    int mention = -1; // index into the mention list, -1 for plain text

    bool operator==(const MentionSegment &) const = default;
};

// The spans clipped to the text, their ends moved outwards to grapheme boundaries so no span
// splits an emoji or a combining sequence; empty spans are dropped, the order is kept.
QList<FormatSpan> clampFormats(const QString &text, const QList<FormatSpan> &formats);
// Mentions of length 0 or less, or reaching outside the text, are dropped; the others get
// grapheme boundaries like formats.
QList<MentionSpan> clampMentions(const QString &text, const QList<MentionSpan> &mentions);

// Blocks covering [0, length) in order; quote and code spans that start inside an earlier one are
// skipped.
QList<TextBlock> splitIntoBlocks(int length, const QList<FormatSpan> &spans);

// The spans clipped to [start, start + length) and made relative to start, in the same order.
QList<FormatSpan> spansWithin(const QList<FormatSpan> &spans, int start, int length);
QList<MentionSpan> mentionsWithin(const QList<MentionSpan> &mentions, int start, int length);

// Runs covering [0, length) by their inline styles; neighbours with equal styles are one run.
QList<StyleRun> splitIntoStyleRuns(int length, const QList<FormatSpan> &spans);

// Segments covering [0, length): mentions by start, a mention that overlaps an earlier one or
// reaches past the end is plain text.
QList<MentionSegment> splitByMentions(int length, const QList<MentionSpan> &mentions);

} // namespace kiveta

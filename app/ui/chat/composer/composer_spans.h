#pragma once
// Keeping the composer's spans on their characters while the text changes, and the one canonical
// form of a format span list. Offsets count UTF-16 code units.

#include "app/model/format_span.h"
#include "app/model/mention_span.h"

#include <QList>
#include <QString>

namespace kiveta {

// The stretch an edit replaced, found from the two texts alone: the common prefix, the end of
// the replaced stretch in the old text and the change of length.
struct TextChange
{
    int prefix = 0;
    int oldChangeEnd = 0;
    int delta = 0;
};

TextChange textChangeBetween(const QString &newText, const QString &oldText);

// Spans before the change stay, spans after it move; a quote or code span the change touches
// stretches or shrinks with it, any other style the change touches is dropped. The list itself
// comes back when it is empty or the texts are equal.
QList<FormatSpan> shiftFormatSpans(const QList<FormatSpan> &spans, const QString &newText,
                                   const QString &oldText);

// Spans of positive length grouped by style (bold first, code last), overlapping or touching
// spans of one style merged, then all sorted by start and length.
QList<FormatSpan> normalizeSpans(const QList<FormatSpan> &spans);

// As shiftFormatSpans, but a mention the change touches is always dropped: its text stays plain.
QList<MentionSpan> shiftMentionSpans(const QList<MentionSpan> &mentions, const QString &newText,
                                     const QString &oldText);

} // namespace kiveta

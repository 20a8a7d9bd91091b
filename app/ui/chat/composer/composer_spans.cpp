/*
 * Moves format spans and mentions along when their text changes, given the old and new text alone.
 * The edit is taken as one replaced stretch between a common beginning and a common end; what lies
 * before it stays, what lies after it moves by the change in length, and what it cuts into is
 * dropped, except that quotes and code can be resized. normalizeSpans() is separate: it merges
 * spans of one style and orders the result.
 */
#include "app/ui/chat/composer/composer_spans.h"

#include <algorithm>
#include <array>

namespace kiveta {

// From "abcd" to "abXYcd" the prefix is 2 and the suffix 2, which gives {2, 2, 2}: the edit starts
// at 2, ends at 2 in the old text and adds 2.
TextChange textChangeBetween(const QString &newText, const QString &oldText)
{
    const int oldLen = int(oldText.size());
    const int newLen = int(newText.size());
    const int shorter = std::min(oldLen, newLen);
    int prefix = 0;
    while (prefix < shorter && oldText[prefix] == newText[prefix])
        ++prefix;
    int suffix = 0;
    // Stops short of the prefix, or repeated letters would count twice: "aa" to "aaa" gives prefix
    // 2 and suffix 0.
    while (suffix < shorter - prefix &&
           oldText[oldLen - 1 - suffix] == newText[newLen - 1 - suffix])
        ++suffix;
    return {prefix, oldLen - suffix, newLen - oldLen};
}

QList<FormatSpan> shiftFormatSpans(const QList<FormatSpan> &spans, const QString &newText,
                                   const QString &oldText)
{
    if (spans.isEmpty() || newText == oldText)
        return spans;
    const TextChange change = textChangeBetween(newText, oldText);
    const int newLen = int(newText.size());
    QList<FormatSpan> shifted;
    shifted.reserve(spans.size());
    for (const FormatSpan &span : spans) {
        const int end = span.at + span.len;
        if (end <= change.prefix) {
            shifted.append(span);
        } else if (span.at >= change.oldChangeEnd) {
            shifted.append({span.at + change.delta, span.len, span.style});
        } else {
            // Blocks follow the lines they hold; an inline style the edit cut into is gone.
            if (span.style != FormatStyle::quote && span.style != FormatStyle::code)
                continue;
            if (span.len + change.delta <= 0)
                continue;
            // An edit inside a block resizes it: three letters typed at offset 7 turn a quote of
            // {4, 6} into {4, 9}.
            const int start = std::min(span.at, change.prefix);
            const int stop = std::min(start + span.len + change.delta, newLen);
            if (stop > start)
                shifted.append({start, stop - start, span.style});
        }
    }
    return shifted;
}

QList<FormatSpan> normalizeSpans(const QList<FormatSpan> &spans)
{
    const auto byStartThenLength = [](const FormatSpan &a, const FormatSpan &b) {
        return a.at != b.at ? a.at < b.at : a.len < b.len;
    };
    constexpr std::array styles{FormatStyle::bold, FormatStyle::italic,  FormatStyle::strike,
                                FormatStyle::mono, FormatStyle::spoiler, FormatStyle::quote,
                                FormatStyle::code};
    QList<FormatSpan> result;
    for (const FormatStyle style : styles) {
        QList<FormatSpan> ofStyle;
        for (const FormatSpan &span : spans) {
            if (span.style == style && span.len > 0)
                ofStyle.append(span);
        }
        // Merging looks only at the last span, so the spans must come in order of start.
        std::sort(ofStyle.begin(), ofStyle.end(), byStartThenLength);
        for (const FormatSpan &span : ofStyle) {
            // Touching spans merge too: {0, 3} and {3, 2} become {0, 5}. The further end is kept,
            // so a span inside another changes nothing.
            if (!result.isEmpty() && result.last().style == style &&
                result.last().at + result.last().len >= span.at) {
                FormatSpan &last = result.last();
                last.len = std::max(last.at + last.len, span.at + span.len) - last.at;
            } else {
                result.append(span);
            }
        }
    }
    // Stable, so spans with equal start and length keep the order of styles above.
    std::stable_sort(result.begin(), result.end(), byStartThenLength);
    return result;
}

QList<MentionSpan> shiftMentionSpans(const QList<MentionSpan> &mentions, const QString &newText,
                                     const QString &oldText)
{
    if (mentions.isEmpty() || newText == oldText)
        return mentions;
    const TextChange change = textChangeBetween(newText, oldText);
    QList<MentionSpan> shifted;
    shifted.reserve(mentions.size());
    // A mention the edit cut into matches neither branch and is dropped, as when a letter is typed
    // at offset 5 into a mention from 3 to 8.
    for (const MentionSpan &mention : mentions) {
        if (mention.at + mention.len <= change.prefix)
            shifted.append(mention);
        else if (mention.at >= change.oldChangeEnd)
            shifted.append({mention.userId, mention.at + change.delta, mention.len});
    }
    return shifted;
}

} // namespace kiveta

/*
 * Checks the splitting and clamping functions on small hand-made spans, comparing whole result
 * lists, so order and coverage are tested along with the values. Tables of named cases drive most
 * tests, and the name is traced on failure. The splitting cases need lengths only; clamping needs
 * a real text, since it depends on graphemes.
 */
#include "app/ui/chat/markup/markup_split.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

FormatSpan span(int at, int len, FormatStyle style)
{
    return FormatSpan{at, len, style};
}

// Shorthand for the expected sets; combined sets are cast back because the bitwise or yields an
// int.
constexpr StyleSet kBold = styleBit(FormatStyle::bold);
constexpr StyleSet kItalic = styleBit(FormatStyle::italic);

} // namespace

TEST(MarkupSplitTest, BlocksCoverTheTextAndSkipBlocksInsideEarlierOnes)
{
    using S = FormatStyle;
    // The expected blocks of each case join up from 0 to its length, with plain blocks filling the
    // gaps.
    const struct
    {
        const char *name;
        int length;
        QList<FormatSpan> spans;
        QList<TextBlock> blocks;
    } cases[] = {
        {"no block spans", 5, {span(0, 2, S::bold)}, {{0, 5, std::nullopt}}},
        {"letter, break, letter",
         3,
         {span(0, 1, S::quote), span(2, 1, S::code)},
         {{0, 1, S::quote}, {1, 1, std::nullopt}, {2, 1, S::code}}},
        {"quote inside a text",
         10,
         {span(3, 4, S::quote)},
         {{0, 3, std::nullopt}, {3, 4, S::quote}, {7, 3, std::nullopt}}},
        {"a code span starting inside the quote is skipped",
         10,
         {span(0, 6, S::quote), span(4, 4, S::code), span(6, 2, S::code)},
         {{0, 6, S::quote}, {6, 2, S::code}, {8, 2, std::nullopt}}},
        {"a block span past the end stops at it",
         4,
         {span(2, 9, S::code)},
         {{0, 2, std::nullopt}, {2, 2, S::code}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitIntoBlocks(c.length, c.spans), c.blocks);
    }
}

TEST(MarkupSplitTest, StyleRunsJoinEqualNeighboursAndLayOverlaps)
{
    using S = FormatStyle;
    // In the overlapping case bold covers 0 to 6 and italic 3 to 9, so the cuts are 0, 3, 6 and 9
    // and the middle run carries both bits.
    const struct
    {
        const char *name;
        int length;
        QList<FormatSpan> spans;
        QList<StyleRun> runs;
    } cases[] = {
        {"no spans", 4, {}, {{0, 4, 0}}},
        {"block spans only", 4, {span(0, 4, S::quote)}, {{0, 4, 0}}},
        {"bold and italic overlapping",
         9,
         {span(0, 6, S::bold), span(3, 6, S::italic)},
         {{0, 3, kBold}, {3, 3, StyleSet(kBold | kItalic)}, {6, 3, kItalic}}},
        {"touching bold spans are one run",
         6,
         {span(0, 3, S::bold), span(3, 3, S::bold)},
         {{0, 6, kBold}}},
        {"nested",
         7,
         {span(0, 7, S::bold), span(2, 2, S::italic)},
         {{0, 2, kBold}, {2, 2, StyleSet(kBold | kItalic)}, {4, 3, kBold}}},
        {"plain edges around a span",
         6,
         {span(2, 2, S::strike)},
         {{0, 2, 0}, {2, 2, styleBit(S::strike)}, {4, 2, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitIntoStyleRuns(c.length, c.spans), c.runs);
    }
}

TEST(MarkupSplitTest, MentionsOverlappingEarlierOnesOrPastTheEndArePlainText)
{
    // Deliberately out of order. Sorted by start, "a" takes 0 to 4, "over" starts inside it and is
    // dropped, and "b" takes 6 to 9. "empty" has no length and "past" would end at 14, beyond 12.
    const QList<MentionSpan> mentions{
        {"b", 6, 3}, {"a", 0, 4}, {"over", 2, 4}, {"empty", 9, 0}, {"past", 9, 5}};
    // The last number is the position in the unsorted list, so "a" appears as 1 and "b" as 0.
    const QList<MentionSegment> expected{{0, 4, 1}, {4, 2, -1}, {6, 3, 0}, {9, 3, -1}};
    EXPECT_EQ(splitByMentions(12, mentions), expected);
    EXPECT_TRUE(splitByMentions(0, mentions).isEmpty());
    // The window is 3 to 7. "b" keeps its first unit, "a" its last, and "over" keeps 3 to 6. The
    // two starting at 9 vanish, and the list order stays.
    EXPECT_EQ(mentionsWithin(mentions, 3, 4),
              (QList<MentionSpan>{{"b", 3, 1}, {"a", 0, 1}, {"over", 0, 3}}));
}

TEST(MarkupSplitTest, SpansClampToTheTextAndToWholeGraphemes)
{
    using S = FormatStyle;
    // "a👍🏽e\u0301z": the thumbs-up with its skin tone is units 1..4, e with its accent 5..6.
    const QString text = QStringLiteral("a\U0001F44D\U0001F3FDe\u0301z");
    const struct
    {
        const char *name;
        FormatSpan in;
        // Empty when the span must be dropped.
        std::optional<FormatSpan> out;
    } cases[] = {
        {"inside plain text untouched", span(0, 1, S::bold), span(0, 1, S::bold)},
        {"cutting the emoji's surrogates", span(2, 1, S::spoiler), span(1, 4, S::spoiler)},
        {"cutting between emoji and its modifier", span(0, 3, S::bold), span(0, 5, S::bold)},
        {"cutting the combining accent off", span(5, 1, S::italic), span(5, 2, S::italic)},
        {"starting on the accent", span(6, 1, S::mono), span(5, 2, S::mono)},
        {"running past the end", span(6, 40, S::code), span(5, 3, S::code)},
        {"starting before the text", span(-3, 4, S::quote), span(0, 1, S::quote)},
        {"wholly outside", span(20, 2, S::bold), std::nullopt},
        {"negative length", span(2, -2, S::bold), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<FormatSpan> out = clampFormats(text, {c.in});
        EXPECT_EQ(out, c.out ? QList<FormatSpan>{*c.out} : QList<FormatSpan>{});
    }
    // "u" covers 2 to 6: its start moves down to 1, before the emoji, and its end up to 7, after
    // the accent, giving length 6. "past" would end at 15 and is dropped whole.
    EXPECT_EQ(clampMentions(text, {{"u", 2, 4}, {"past", 6, 9}, {"none", 1, 0}}),
              (QList<MentionSpan>{{"u", 1, 6}}));
}

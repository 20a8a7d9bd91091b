/*
 * Pins how a composer edit moves, stretches or drops format spans and mentions, and what a tidied
 * span list looks like. Each table row gives the spans and the texts before and after an edit, and
 * the shift functions must work out the changed stretch from those two strings alone. Lists are
 * compared element by element, so the order of the result is checked along with offsets and
 * styles. A separate test covers equal texts, where the same list must come back.
 */
#include "app/ui/chat/composer/composer_spans.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using S = FormatStyle;

TEST(ComposerSpans, shiftFormatSpansFollowsEachKindOfEdit)
{
    struct Case
    {
        const char *name;
        QList<FormatSpan> spans;
        // The old text stands before the new one here, while the shift functions take the new text
        // first. Both are QString, so swapped arguments would still compile.
        QString oldText;
        QString newText;
        QList<FormatSpan> expected;
    };
    const QString twenty = QStringLiteral("0123456789abcdefghij");
    // With an edit at the edge of a span, the common prefix decides. "hello" to "hello!" has
    // prefix 5, so a span ending at 5 stays. "a bcd" to "a Xbcd" has prefix 2, so a span starting
    // at 2 moves to 3. "a bcd" to "a bbcd" has prefix 3, because the typed "b" equals the old one,
    // so the same span counts as touched: the quote grows from 3 to 4 and the bold goes.
    const Case cases[] = {
        {"typing inside a quote grows it",
         {{10, 10, S::quote}},
         twenty,
         QStringLiteral("0123456789abcdeXfghij"),
         {{10, 11, S::quote}}},
        {"typing inside bold drops it",
         {{2, 5, S::bold}},
         QStringLiteral("hello world"),
         QStringLiteral("helXlo world"),
         {}},
        {"typing right after a span leaves it",
         {{0, 5, S::bold}},
         QStringLiteral("hello"),
         QStringLiteral("hello!"),
         {{0, 5, S::bold}}},
        {"typing before a span moves it",
         {{2, 3, S::italic}, {0, 1, S::bold}},
         QStringLiteral("a bcd"),
         QStringLiteral("a Xbcd"),
         {{3, 3, S::italic}, {0, 1, S::bold}}},
        {"an equal character before a span counts as typed inside it",
         {{2, 3, S::bold}, {2, 3, S::quote}},
         QStringLiteral("a bcd"),
         QStringLiteral("a bbcd"),
         {{2, 4, S::quote}}},
        {"deleting before a span moves it back",
         {{4, 2, S::spoiler}},
         QStringLiteral("abc de"),
         QStringLiteral("ac de"),
         {{3, 2, S::spoiler}}},
        {"pasting in front of everything",
         {{0, 3, S::mono}},
         QStringLiteral("abc"),
         QStringLiteral("вставка abc"),
         {{8, 3, S::mono}}},
        {"a selection replaced from before a quote into it",
         {{4, 6, S::quote}},
         QStringLiteral("ab\n\nquote text"),
         QStringLiteral("abXYZte text"),
         {{2, 4, S::quote}}},
        {"deleting the whole code block",
         {{3, 4, S::code}, {0, 2, S::bold}},
         QStringLiteral("ab\ncode"),
         QStringLiteral("ab\n"),
         {{0, 2, S::bold}}},
        {"deleting part of a code block",
         {{3, 4, S::code}},
         QStringLiteral("ab\ncode"),
         QStringLiteral("ab\nce"),
         {{3, 2, S::code}}},
        {"clearing the text",
         {{0, 5, S::quote}, {1, 2, S::bold}},
         QStringLiteral("hello"),
         QString(),
         {}},
        {"surrogate pairs count as two units",
         {{3, 2, S::bold}},
         QStringLiteral("😀 ab"),
         QStringLiteral("😀😀 ab"),
         {{5, 2, S::bold}}},
    };
    for (const Case &c : cases) {
        // Puts the row's name into a failure message; the loop goes on after a failed EXPECT, so
        // one run reports every broken row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shiftFormatSpans(c.spans, c.newText, c.oldText), c.expected);
    }
}

TEST(ComposerSpans, shiftingKeepsTheVeryListWhenNothingMoves)
{
    const QList<FormatSpan> spans{{0, 2, S::bold}};
    // Equal contents are not enough: isSharedWith holds only while both lists use the same data,
    // so a rebuilt copy with the same spans would fail.
    EXPECT_TRUE(
        shiftFormatSpans(spans, QStringLiteral("ab"), QStringLiteral("ab")).isSharedWith(spans));
    const QList<MentionSpan> mentions{{QStringLiteral("u1"), 0, 2}};
    EXPECT_TRUE(shiftMentionSpans(mentions, QStringLiteral("ab"), QStringLiteral("ab"))
                    .isSharedWith(mentions));
}

TEST(ComposerSpans, normalizeSpansMergesEachStyleAndSortsTheWhole)
{
    struct Case
    {
        const char *name;
        QList<FormatSpan> spans;
        QList<FormatSpan> expected;
    };
    // Merging takes the farther end, not the end of the later span: 0..10 with 2..5 stays 0..10.
    // Touching counts as overlap, so 2..5 and 5..8 become one span of length 6. For equal start
    // and length the style order decides, which puts bold before strike although the input has
    // strike first.
    const Case cases[] = {
        {"empty and negative spans go", {{1, 0, S::bold}, {2, -3, S::quote}}, {}},
        {"touching spans of one style merge",
         {{5, 3, S::bold}, {2, 3, S::bold}},
         {{2, 6, S::bold}}},
        {"overlap keeps the farther end",
         {{0, 10, S::italic}, {2, 3, S::italic}},
         {{0, 10, S::italic}}},
        {"other styles never merge",
         {{0, 4, S::bold}, {2, 4, S::italic}},
         {{0, 4, S::bold}, {2, 4, S::italic}}},
        {"sorted by start then length, equal spans in style order",
         {{3, 1, S::code}, {0, 5, S::strike}, {0, 5, S::bold}, {0, 2, S::spoiler}},
         {{0, 2, S::spoiler}, {0, 5, S::bold}, {0, 5, S::strike}, {3, 1, S::code}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeSpans(c.spans), c.expected);
    }
}

TEST(ComposerSpans, shiftMentionSpansDropsAMentionTheEditTouches)
{
    struct Case
    {
        const char *name;
        QString oldText;
        QString newText;
        QList<MentionSpan> expected;
    };
    // "@anna и @boris" with a mention on each name.
    const QString text = QStringLiteral("@anna и @boris");
    const QList<MentionSpan> mentions{{QStringLiteral("a"), 0, 5}, {QStringLiteral("b"), 8, 6}};
    // The mentions cover 0..5 and 8..14. A comma at 5 lies after the first and moves the second to
    // 9. An insertion at 3 cuts into the first only. For "@anris" the common prefix is 3 and the
    // common ending "ris", so the change covers 3..11 and reaches into both.
    const Case cases[] = {
        {"typing right after a mention keeps it",
         text,
         QStringLiteral("@anna, и @boris"),
         {{QStringLiteral("a"), 0, 5}, {QStringLiteral("b"), 9, 6}}},
        {"typing inside a mention drops it",
         text,
         QStringLiteral("@anXna и @boris"),
         {{QStringLiteral("b"), 9, 6}}},
        {"deleting across both drops both", text, QStringLiteral("@anris"), {}},
        {"clearing", text, QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shiftMentionSpans(mentions, c.newText, c.oldText), c.expected);
    }
}

} // namespace
} // namespace kiveta

/*
 * Checks the bubble rules against expected values, mostly as tables whose label is printed when a
 * row fails. Small builders make a message or a set of reactions, and the tests copy and alter
 * them so that each variant differs in few fields. Width, gap and corner expectations are literal
 * numbers from the bubble style, so they must be updated together with it.
 */
#include "app/ui/chat/bubble/bubble_rules.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// Gives a readable own message with a nonzero seq and no outboxId, which the delivery rule takes
// as sent. Passing false makes it unreadable.
Message own(bool decrypted = true)
{
    Message message;
    message.own = true;
    message.seq = 5;
    message.decrypted = decrypted;
    return message;
}

// Fills both views of the same reactions: byEmoji drives the chips' order and counts, byReactor
// tells which emoji is the own one. A reactor listed under two emoji would get two entries, and
// the later one would count as own.
MessageReactions reactionsOf(const QList<std::pair<QString, QStringList>> &byEmoji)
{
    MessageReactions reactions;
    for (const auto &[emoji, reactors] : byEmoji) {
        reactions.byEmoji.append({emoji, reactors});
        for (const QString &reactor : reactors)
            reactions.byReactor.append({reactor, {}, emoji});
    }
    return reactions;
}

} // namespace

TEST(BubbleRulesTest, DeliveryMarks)
{
    Message pending = own();
    pending.seq = 0;
    pending.outboxId = QStringLiteral("out");
    // Copied from the pending message, so it keeps the outboxId; the failed result therefore also
    // proves that held is checked before the outbox.
    Message held = pending;
    held.held = true;
    Message deleted = own();
    deleted.deleted = true;
    // Differs from a sent message in the own flag alone, so a mark of none can come from nothing
    // else.
    Message other = own();
    other.own = false;
    struct Case
    {
        const char *what;
        Message message;
        bool readers;
        bool retrying;
        DeliveryMark mark;
    };
    // The deleted, unreadable and foreign rows have readers set on purpose: a reader must not
    // bring a mark back. The two held rows differ just in the retry flag, which turns failed into
    // sending.
    const QList<Case> cases{
        {"sent", own(), false, false, DeliveryMark::sent},
        {"read", own(), true, false, DeliveryMark::read},
        {"in the outbox", pending, false, false, DeliveryMark::sending},
        {"held back", held, false, false, DeliveryMark::failed},
        {"held back but being sent again", held, false, true, DeliveryMark::sending},
        {"deleted", deleted, true, false, DeliveryMark::none},
        {"unreadable", own(false), true, false, DeliveryMark::none},
        {"another person's", other, true, false, DeliveryMark::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deliveryMarkOf(c.message, c.readers, c.retrying), c.mark) << c.what;
}

TEST(BubbleRulesTest, ReactionChipsKeepTheOwnReactionInView)
{
    const QString me = QStringLiteral("dev-me");
    struct Case
    {
        const char *what;
        MessageReactions reactions;
        ReactionChips chips;
    };
    // The first number of the expected chips is the hidden count: five emoji leave 2 out and four
    // leave 1, while two fit whole. The own emoji sits fifth in the second row so that it falls
    // outside the first three.
    const QList<Case> cases{
        {"a single reactor shows no count",
         reactionsOf({{QStringLiteral("👍"), {QStringLiteral("a")}},
                      {QStringLiteral("😂"), {QStringLiteral("b"), me}}}),
         {0, {{QStringLiteral("👍"), 1, false}, {QStringLiteral("😂"), 2, true}}}},
        {"the own fifth emoji replaces the third",
         reactionsOf({{QStringLiteral("1"), {QStringLiteral("a")}},
                      {QStringLiteral("2"), {QStringLiteral("b")}},
                      {QStringLiteral("3"), {QStringLiteral("c")}},
                      {QStringLiteral("4"), {QStringLiteral("d")}},
                      {QStringLiteral("5"), {me}}}),
         {2,
          {{QStringLiteral("1"), 1, false},
           {QStringLiteral("2"), 1, false},
           {QStringLiteral("5"), 1, true}}}},
        {"without an own reaction the first three show",
         reactionsOf({{QStringLiteral("1"), {QStringLiteral("a")}},
                      {QStringLiteral("2"), {QStringLiteral("b")}},
                      {QStringLiteral("3"), {QStringLiteral("c")}},
                      {QStringLiteral("4"), {QStringLiteral("d")}}}),
         {1,
          {{QStringLiteral("1"), 1, false},
           {QStringLiteral("2"), 1, false},
           {QStringLiteral("3"), 1, false}}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reactionChipsOf(c.reactions, me), c.chips) << c.what;
}

TEST(BubbleRulesTest, TheLinkPreviewShowsOnlyForALinkOfTheTextThatIsNotUnderASpoiler)
{
    Message message = own();
    message.payload.link = LinkPreview{QUrl(QStringLiteral("https://example.org/a")),
                                       QStringLiteral("Example"), QStringLiteral("Заголовок")};
    // The link starts at 7, after the six letters and the space, which the spans below depend on.
    const QString text = QStringLiteral("смотри https://example.org/a");
    // Covers units 7 to 11, just the start of the link; a partial overlap is enough to hide the
    // preview.
    const FormatSpan spoiler{7, 5, FormatStyle::spoiler};
    EXPECT_TRUE(linkPreviewShown(message, text, {}));
    EXPECT_FALSE(linkPreviewShown(message, text, {spoiler}));
    EXPECT_TRUE(linkPreviewShown(message, text, {FormatSpan{0, 6, FormatStyle::spoiler}}))
        << "a spoiler elsewhere in the text";
    // The payload still holds the preview, but its link is gone from the text.
    EXPECT_FALSE(linkPreviewShown(message, QStringLiteral("ссылки больше нет"), {}));
    Message deleted = message;
    deleted.deleted = true;
    EXPECT_FALSE(linkPreviewShown(deleted, text, {}));
    Message empty = message;
    // Has an address but no other field filled in, which counts as empty even though the link is
    // in the text.
    empty.payload.link = LinkPreview{QUrl(QStringLiteral("https://example.org/a"))};
    EXPECT_FALSE(linkPreviewShown(empty, text, {})) << "a preview with nothing to show";
}

TEST(BubbleRulesTest, WidthsGapsAndCornersOfARun)
{
    // Three quarters of 1000 would be 750, so this one tests the cap; the 600 wide views below
    // stay under it at 450.
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(1000, false, false), 560);
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(600, false, true), 450);
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(600, true, false), 430.5);
    EXPECT_DOUBLE_EQ(bubbleMaxWidth(600, true, true), 450) << "own bubbles have no avatar column";
    // The text inset takes 24 from 450; in a group the avatar column of 19.5 and the stripe of 3
    // go as well.
    EXPECT_DOUBLE_EQ(bubbleTextWidth(600, false, false), 426);
    EXPECT_DOUBLE_EQ(bubbleTextWidth(600, true, false), 403.5);

    // The pairs are top and bottom: 4 faces the outside of a run and 1 a neighbour inside it.
    EXPECT_EQ(runGaps(RunPosition::first), (RunGaps{4, 1}));
    EXPECT_EQ(runGaps(RunPosition::middle), (RunGaps{1, 1}));
    EXPECT_EQ(runGaps(RunPosition::last), (RunGaps{1, 4}));
    EXPECT_EQ(runGaps(RunPosition::alone), (RunGaps{4, 4}));
    // Corners: top left, top right, bottom right, bottom left; the sender's side closes up.
    EXPECT_EQ(runCorners(RunPosition::first, false), (Corners{14, 14, 14, 4}));
    EXPECT_EQ(runCorners(RunPosition::middle, false), (Corners{4, 14, 14, 4}));
    EXPECT_EQ(runCorners(RunPosition::last, false), (Corners{4, 14, 14, 14}));
    EXPECT_EQ(runCorners(RunPosition::middle, true), (Corners{14, 4, 4, 14}));
    EXPECT_EQ(runCorners(RunPosition::alone, true), (Corners{14, 14, 14, 14}));

    // Repeats the call within one process, so it shows a steady choice but not that other runs
    // agree.
    EXPECT_EQ(senderColour(QStringLiteral("user-anna"), true),
              senderColour(QStringLiteral("user-anna"), true));
    EXPECT_NE(senderColour(QStringLiteral("user-anna"), true),
              senderColour(QStringLiteral("user-anna"), false));
}

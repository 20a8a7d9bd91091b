/*
 * Checks that the message list keeps its place when rows arrive, go, change height or when the
 * viewport changes size. Each test builds a fake provider with a layout over it, scrolls or jumps,
 * alters the provider, tells the layout, and compares viewport coordinates from before and after.
 * The provider has to change before the layout is told, because the layout takes its rows from
 * there. One parameterised test covers the anchoring cases, and separate tests cover opening,
 * jumping, measuring and the seen rows.
 */
#include "app/ui/chat/message_list/message_list_layout.h"

#include "app/ui/chat/message_list/fake_row_provider_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiveta;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kDivider = 36;

struct Fixture
{
    // A negative split becomes the row count, an index past the last row, so a plain fixture has
    // no unread part. The divider is asked for just when the view opens at the split. Viewport and
    // divider sizes go in before the reset, so the first placement already works with the 400 by
    // 300 viewport.
    explicit Fixture(int count, int split = -1, bool openAtSplit = false)
        : rows(count)
        , layout(&rows)
    {
        layout.setViewport(kWidth, kHeight);
        layout.setDividerHeight(kDivider);
        layout.reset(split < 0 ? count : split, openAtSplit, openAtSplit);
    }

    // The first row that starts on screen.
    int firstVisible() const
    {
        // A row cut by the top edge has a negative y and is passed over. The result is -1 when no
        // row starts on screen, as when one tall row covers the viewport.
        for (const MessageListLayout::Row &row : layout.visibleRows())
            if (row.rect.y() >= 0)
                return row.index;
        return -1;
    }
    int yOf(const QString &key) const { return layout.rowRect(layout.indexOfKey(key)).y(); }
    int latestBottom() const
    {
        const QRect last = layout.rowRect(layout.rowCount() - 1);
        // QRect::bottom() is y + height - 1, so the edge just past the row is added up by hand.
        return last.y() + last.height();
    }

    // The layout keeps a pointer to the provider, so rows must be declared first: it is then built
    // before the layout and destroyed after it.
    FakeRowProvider rows;
    MessageListLayout layout;
};

// Every row on screen is measured: no estimate is ever painted.
void expectVisibleMeasured(const MessageListLayout &layout)
{
    for (const MessageListLayout::Row &row : layout.visibleRows())
        EXPECT_TRUE(layout.isMeasured(row.index)) << row.index;
}

// What must hold after a change: the view still ends at the latest row, the first row on screen
// keeps its y, the lowest row keeps its distance from the bottom edge, or the successor of a
// removed row takes over its y.
enum class Expect { staysAtLatest, keepsFirstRow, keepsBottomRows, nextRowTakesItsPlace };

struct GeometryCase
{
    // Becomes part of the test's name, so it must be unique and made of characters googletest
    // accepts there.
    const char *name;
    int scrolledUp; // pixels above the latest end before the change
    std::function<void(Fixture &)> change;
    Expect expect;
};

// Found by googletest through the argument's namespace; without it a failure would show the bytes
// of the struct.
void PrintTo(const GeometryCase &c, std::ostream *os)
{
    *os << c.name;
}

class GeometryTest : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(GeometryTest, ViewHoldsItsPlace)
{
    const GeometryCase &c = GetParam();
    Fixture f(200);
    // A scrolledUp of 0 stays at the latest end and 900 is three viewport heights above it. The
    // case with 1'000'000 asks for a negative offset, which should stop at the top.
    f.layout.scrollTo(f.layout.maxScroll() - c.scrolledUp);
    const int index = f.firstVisible();
    const QString key = f.layout.keyAt(index);
    const int y = f.yOf(key);
    const int lastOnScreen = f.layout.visibleRows().constLast().index;
    // Distance from the bottom edge to the top of the lowest row. If that top is at y 260 it is
    // 40; after the viewport shrinks from 300 to 240 the row must be at y 200 to keep it.
    const int fromBottom = kHeight - f.layout.rowRect(lastOnScreen).y();

    c.change(f);

    if (c.expect == Expect::staysAtLatest) {
        EXPECT_TRUE(f.layout.atLatest());
        EXPECT_EQ(f.latestBottom(), f.layout.viewportHeight() - MessageListLayout::kBottomInset);
    } else if (c.expect == Expect::nextRowTakesItsPlace) {
        EXPECT_EQ(f.layout.indexOfKey(key), -1);
        // The old index now belongs to the row that followed the removed one, so looking up by
        // index finds the successor.
        EXPECT_EQ(f.layout.rowRect(index).y(), y);
    } else if (c.expect == Expect::keepsBottomRows) {
        EXPECT_EQ(f.layout.viewportHeight() - f.layout.rowRect(lastOnScreen).y(), fromBottom);
        EXPECT_FALSE(f.layout.atLatest());
    } else {
        EXPECT_EQ(f.yOf(key), y);
        EXPECT_FALSE(f.layout.atLatest());
    }
    expectVisibleMeasured(f.layout);
}

INSTANTIATE_TEST_SUITE_P(
    MessageListLayout, GeometryTest,
    ::testing::Values(GeometryCase{"insertBelowAtLatest", 0,
                                   [](Fixture &f) {
                                       f.rows.append(2);
                                       f.layout.rowsInserted(200, 2);
                                   },
                                   Expect::staysAtLatest},
                      GeometryCase{"heightChangeAtLatest", 0,
                                   [](Fixture &f) {
                                       f.rows.rows[199].height += 70;
                                       f.layout.rowChanged(199);
                                   },
                                   Expect::staysAtLatest},
                      GeometryCase{"insertBelowScrolledUp", 900,
                                   [](Fixture &f) {
                                       f.rows.append(3);
                                       f.layout.rowsInserted(200, 3);
                                   },
                                   Expect::keepsFirstRow},
                      GeometryCase{"insertAboveScrolledUp", 900,
                                   [](Fixture &f) {
                                       // The new row goes in one place before the row that is
                                       // checked, so it adds 120 pixels above the anchor and
                                       // shifts the anchor's index by one.
                                       const int at = f.firstVisible() - 1;
                                       f.rows.rows.insert(at, {QStringLiteral("x"), 120});
                                       f.layout.rowsInserted(at, 1);
                                   },
                                   Expect::keepsFirstRow},
                      GeometryCase{"heightChangeAboveView", 900,
                                   [](Fixture &f) {
                                       const int at = f.firstVisible() - 2;
                                       f.rows.rows[at].height += 200;
                                       f.layout.rowChanged(at);
                                       // A changed row is measured again when it comes into view,
                                       // so the 200 extra pixels enter the content height during
                                       // this scroll. The way back is relative to the corrected
                                       // offset, and the checked row must end at its old y.
                                       f.layout.scrollBy(-250); // brings the changed row into view
                                       f.layout.scrollBy(250);
                                   },
                                   Expect::keepsFirstRow},
                      GeometryCase{"heightChangeOfFirstVisibleRow", 900,
                                   [](Fixture &f) {
                                       f.rows.rows[f.firstVisible()].height += 90;
                                       // Asking for the first visible row twice gives the same
                                       // index, since the layout has not been told of the new
                                       // height until this call.
                                       f.layout.rowChanged(f.firstVisible());
                                   },
                                   Expect::keepsFirstRow},
                      GeometryCase{"removeBelowScrolledUp", 900,
                                   [](Fixture &f) {
                                       f.rows.rows.removeLast();
                                       f.layout.rowsRemoved(199, 1);
                                   },
                                   Expect::keepsFirstRow},
                      GeometryCase{"removeFirstVisibleRow", 900,
                                   [](Fixture &f) {
                                       // Taken before the removal, because firstVisible() reads
                                       // the layout, which names another row once it has been
                                       // told.
                                       const int at = f.firstVisible();
                                       f.rows.rows.removeAt(at);
                                       f.layout.rowsRemoved(at, 1);
                                   },
                                   Expect::nextRowTakesItsPlace},
                      GeometryCase{"widthChange", 900,
                                   [](Fixture &f) { f.layout.setViewport(kWidth - 100, kHeight); },
                                   Expect::keepsFirstRow},
                      GeometryCase{"viewportShrinks", 900,
                                   [](Fixture &f) { f.layout.setViewport(kWidth, kHeight - 60); },
                                   Expect::keepsBottomRows},
                      GeometryCase{"viewportShrinksAtLatest", 0,
                                   [](Fixture &f) { f.layout.setViewport(kWidth, kHeight - 60); },
                                   Expect::staysAtLatest},
                      GeometryCase{"olderPageAtTheTop", 1'000'000,
                                   [](Fixture &f) {
                                       f.rows.prepend(50);
                                       f.layout.rowsInserted(0, 50);
                                   },
                                   Expect::keepsFirstRow}),
    [](const ::testing::TestParamInfo<GeometryCase> &info) { return info.param.name; });

TEST(MessageListLayout, ShortContentRestsOnTheBottomEdge)
{
    Fixture f(3);
    // Three rows do not fill the viewport, so there is nothing to scroll and the free space lies
    // above them.
    EXPECT_EQ(f.layout.maxScroll(), 0);
    EXPECT_EQ(f.latestBottom(), kHeight - MessageListLayout::kBottomInset);
    EXPECT_EQ(f.layout.seenKeys(), (QStringList{"m0", "m1", "m2"}));
}

TEST(MessageListLayout, MeasuresOnlyRowsInView)
{
    Fixture f(5000);
    EXPECT_TRUE(f.layout.atLatest());
    // Opening 5000 rows at the end may measure a screenful, not the whole history; the bound
    // leaves some slack over what 300 pixels hold.
    EXPECT_LT(f.rows.measured, 30);
    expectVisibleMeasured(f.layout);
    EXPECT_FALSE(f.layout.isMeasured(0));
}

TEST(MessageListLayout, OpensWithTheFirstUnreadRowBelowTheMiddle)
{
    Fixture f(200, 150, true);
    const QRect divider = f.layout.dividerRect();
    EXPECT_EQ(divider.y(), kHeight / 2);
    // The divider's top is at 150 and it is 36 high, so the first unread row starts at 186.
    EXPECT_EQ(f.yOf(QStringLiteral("m150")), kHeight / 2 + kDivider);
    EXPECT_FALSE(f.layout.atLatest());
    expectVisibleMeasured(f.layout);

    // A new row arriving below leaves the unread rows where the reader is.
    f.rows.append(1);
    f.layout.rowsInserted(200, 1);
    EXPECT_EQ(f.yOf(QStringLiteral("m150")), kHeight / 2 + kDivider);
    EXPECT_TRUE(f.layout.rowsArrivedBelow());
    EXPECT_EQ(f.layout.splitIndex(), 150);
}

TEST(MessageListLayout, UnreadRowsNearTheEndSitAtTheBottom)
{
    Fixture f(200, 199, true);
    // A single unread row cannot fill the lower half of the viewport, so placing it at the middle
    // would leave a gap; the view stops at the latest end instead.
    EXPECT_TRUE(f.layout.atLatest());
    EXPECT_EQ(f.latestBottom(), kHeight - MessageListLayout::kBottomInset);

    // Opened at unread, the view does not follow new rows until the reader goes to the end.
    const int y = f.yOf(QStringLiteral("m199"));
    f.rows.append(1);
    f.layout.rowsInserted(200, 1);
    EXPECT_EQ(f.yOf(QStringLiteral("m199")), y);
    // Being at the end and following it are separate states. This call turns following on, so the
    // next row pulls the view down where the previous one did not.
    f.layout.scrollToLatest();
    f.rows.append(1);
    f.layout.rowsInserted(201, 1);
    EXPECT_EQ(f.latestBottom(), kHeight - MessageListLayout::kBottomInset);
}

TEST(MessageListLayout, OlderPageKeepsTheSplitOnItsRows)
{
    Fixture f(100, 60, true);
    f.rows.prepend(40);
    f.layout.rowsInserted(0, 40);
    // Forty rows in front move the split from index 60 to 100, where m60 now is.
    EXPECT_EQ(f.layout.keyAt(f.layout.splitIndex()), QStringLiteral("m60"));
}

TEST(MessageListLayout, JumpsToARowFarUp)
{
    Fixture f(3000);
    ASSERT_TRUE(f.layout.jumpTo(QStringLiteral("m40")));
    EXPECT_TRUE(f.layout.isMeasured(40));
    // The jump target is 300 * 0.3, or y 90. It must be exact although the rows around m40 had
    // only estimated heights before the jump.
    EXPECT_EQ(f.yOf(QStringLiteral("m40")), int(kHeight * MessageListLayout::kJumpPlacement));
    expectVisibleMeasured(f.layout);
    EXPECT_FALSE(f.layout.jumpTo(QStringLiteral("missing")));

    // The first rows cannot come down to 0.3: the view stops at the top and stays there.
    ASSERT_TRUE(f.layout.jumpTo(QStringLiteral("m0")));
    // Bringing m0 down to y 90 would need a negative offset, so it rests at the top inset of 8.
    EXPECT_EQ(f.layout.scrollOffset(), 0);
    EXPECT_EQ(f.yOf(QStringLiteral("m0")), MessageListLayout::kTopInset);
    f.rows.append(1);
    f.layout.rowsInserted(3000, 1);
    EXPECT_EQ(f.layout.scrollOffset(), 0);
}

TEST(MessageListLayout, SeenRowsAreThoseWhoseLowerEdgeIsOnScreen)
{
    Fixture f(200);
    f.layout.scrollBy(-500);
    const QList<MessageListLayout::Row> rows = f.layout.visibleRows();
    ASSERT_GE(rows.size(), 3);
    const QStringList seen = f.layout.seenKeys();
    // The last row is left out if its lower edge is past the viewport; an edge at exactly 300
    // still counts. The first row counts even when its top is cut off.
    EXPECT_EQ(seen.size(), rows.size() - (rows.last().rect.bottom() + 1 > kHeight ? 1 : 0));
    EXPECT_TRUE(seen.contains(f.layout.keyAt(rows.first().index)));

    // A row taller than the viewport counts once its end comes into view.
    f.rows.rows[100].height = 900;
    f.layout.jumpTo(QStringLiteral("m100"));
    EXPECT_FALSE(f.layout.seenKeys().contains(QStringLiteral("m100")));
    const QRect tall = f.layout.rowRect(100);
    // With its top at 90 the 900 pixel row ends at 990, so a scroll by 690 brings its lower edge
    // to exactly 300.
    f.layout.scrollBy(tall.bottom() + 1 - kHeight);
    EXPECT_TRUE(f.layout.seenKeys().contains(QStringLiteral("m100")));
}

} // namespace

/*
 * Runs the real list widget over a fake provider and checks what the reader and the owner notice:
 * reports of seen rows, keys, the jump button, highlighting, clicks and the accessible tree. Input
 * goes in as simulated key and mouse events, and the results are read from signals, the layout and
 * what the provider recorded. Reports leave from a zero timer after a paint, so tests that count
 * them must let the event loop run.
 */
#include "app/ui/chat/message_list/message_list_view.h"

#include "app/ui/chat/message_list/fake_row_provider_test_support.h"
#include "app/ui/chat/message_list/jump_to_latest_button.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

struct Fixture
{
    explicit Fixture(int count)
        : rows(count)
        , view(&rows)
    {
        // The size is set before the reset, and the split lies past the last row, so the list
        // opens at its latest end without a divider.
        view.resize(400, 300);
        view.reset(count, false, false);
        view.show();
        view.setFocus();
    }

    // Paints now and lets the report that follows a paint go out.
    void paint()
    {
        // repaint() paints before it returns, unlike update(), so the report is already queued
        // when the events are processed.
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }

    void press(Qt::Key key) { QTest::keyClick(&view, key); }

    FakeRowProvider rows;
    MessageListView view;
};

TEST(MessageListView, ReportsTheRowsSeenAfterAPaint)
{
    Fixture f(200);
    // The window was shown before this spy existed, but reports wait for the event loop, which
    // first runs below, so the first one is caught.
    QSignalSpy seen(&f.view, &MessageListView::rowsSeen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1);
    QStringList keys = seen.last().first().toStringList();
    EXPECT_EQ(keys.last(), QStringLiteral("m199"));

    // The same screen painted again tells nothing new.
    f.paint();
    EXPECT_EQ(seen.size(), 1);

    f.press(Qt::Key_PageUp);
    f.paint();
    ASSERT_EQ(seen.size(), 2);
    keys = seen.last().first().toStringList();
    EXPECT_FALSE(keys.contains(QStringLiteral("m199")));
    // The report was collected after the scroll, so it must equal what the layout calls seen now.
    EXPECT_EQ(keys, f.view.layout().seenKeys());

    // A hidden list paints nothing, so it reports nothing.
    f.view.hide();
    f.rows.append(1);
    f.view.rowsInserted(200, 1);
    f.view.scrollToLatest();
    QCoreApplication::processEvents();
    // The hidden list still lays out the new row and moves to the end; the count stays because
    // reports are queued by paints.
    EXPECT_EQ(seen.size(), 2);
}

TEST(MessageListView, KeysScrollByPagesAndToTheEnds)
{
    Fixture f(200);
    const MessageListLayout &layout = f.view.layout();
    QSignalSpy older(&f.view, &MessageListView::olderRowsWanted);
    // 300 pixels less the 40 that a page keeps, so 260.
    const int page = layout.viewportHeight() - 40;
    const int top = layout.visibleRows().constFirst().index + 1;
    const QString key = layout.keyAt(top);
    const int y = layout.rowRect(top).y();

    // Rows measured as they come into view do not push what was on screen.
    f.press(Qt::Key_PageUp);
    // Scrolling up measures rows whose heights were estimates until now. The row must still move
    // by exactly one page, so those corrections have to be absorbed above it.
    EXPECT_EQ(layout.rowRect(layout.indexOfKey(key)).y(), y + page);
    f.press(Qt::Key_PageDown);
    EXPECT_TRUE(layout.atLatest());
    f.press(Qt::Key_Home);
    EXPECT_EQ(layout.scrollOffset(), 0);
    // Home brings the offset under one screen, which asks for older rows once; no rows come in at
    // the top, so nothing renews the request.
    EXPECT_EQ(older.size(), 1);
    f.press(Qt::Key_End);
    EXPECT_TRUE(layout.atLatest());
    EXPECT_EQ(f.view.verticalScrollBar()->value(), layout.scrollOffset());
}

TEST(MessageListView, JumpButtonShowsWhenARowArrivesWhileScrolledUp)
{
    Fixture f(200);
    JumpToLatestButton *button = f.view.jumpToLatestButton();
    f.view.setUnreadCount(3);
    EXPECT_FALSE(button->isVisible());

    f.press(Qt::Key_Up);
    // One line step is 40 pixels, well short of the 450 at which the button shows by itself.
    EXPECT_FALSE(button->isVisible());
    f.rows.append(1);
    f.view.rowsInserted(200, 1);
    EXPECT_TRUE(button->isVisible());

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&f.view);
    // While the button is shown it is the last child, after the rows.
    QAccessibleInterface *named = list->child(list->childCount() - 1);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->role(), QAccessible::Button);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("К последним сообщениям"));
    EXPECT_EQ(named->text(QAccessible::Description), QStringLiteral("Непрочитанных: 3"));

    // The button glides down to the latest row, and a row arriving on the way is reached too.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->circleRect().center());
    // Still on the way: a click starts the glide and does not jump. The next row is inserted at
    // this moment to move the end away from the glide's fixed target.
    EXPECT_FALSE(f.view.layout().atLatest());
    f.rows.append(1);
    f.view.rowsInserted(201, 1);
    // Waits up to about a second for a 300 ms glide, and leaves as soon as the layout follows the
    // end.
    for (int i = 0; i < 100 && !f.view.layout().followsLatest(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(f.view.layout().atLatest());
    EXPECT_EQ(f.view.layout().keyAt(f.view.layout().visibleRows().constLast().index),
              QStringLiteral("m201"));
    EXPECT_FALSE(button->isVisible());

    // Far from the end the button shows without a new row.
    f.press(Qt::Key_Home);
    EXPECT_TRUE(button->isVisible());
}

TEST(MessageListView, JumpPaintsItsRowHighlighted)
{
    Fixture f(500);
    ASSERT_TRUE(f.view.jumpToKey(QStringLiteral("m30")));
    f.paint();
    EXPECT_EQ(f.rows.highlightedPaints, QStringList{QStringLiteral("m30")});
    EXPECT_FALSE(f.view.jumpToKey(QStringLiteral("gone")));
    // A jump that finds no row leaves the earlier highlight in place.
    EXPECT_EQ(f.view.highlightedKey(), QStringLiteral("m30"));
}

TEST(MessageListView, ClicksReachTheRowUnderThem)
{
    Fixture f(200);
    const MessageListLayout::Row row = f.view.layout().visibleRows().constLast();
    // Sent to the viewport, whose coordinates the row rects use; the offset (5, 7) must reach the
    // provider unchanged.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, row.rect.topLeft() + QPoint(5, 7));
    ASSERT_EQ(f.rows.clicks.size(), 1);
    EXPECT_EQ(f.rows.clicks[0].first, f.view.layout().keyAt(row.index));
    EXPECT_EQ(f.rows.clicks[0].second, QPoint(5, 7));
}

TEST(MessageListView, AnEmptyListReadsItsText)
{
    Fixture f(0);
    f.view.setEmptyText(QStringLiteral("Сообщений пока нет"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&f.view);
    // The hidden jump button must not count as a child either.
    EXPECT_EQ(list->childCount(), 0);
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("Сообщений пока нет"));
}

TEST(MessageListView, ScreenReadersSeeTheRowsOnScreen)
{
    Fixture f(200);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&f.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Сообщения"));

    const QList<MessageListLayout::Row> rows = f.view.layout().visibleRows();
    // At the latest end the button is hidden, so the children are exactly the visible rows.
    ASSERT_EQ(list->childCount(), rows.size());
    QAccessibleInterface *latest = list->child(list->childCount() - 1);
    EXPECT_EQ(latest->role(), QAccessible::ListItem);
    EXPECT_EQ(latest->text(QAccessible::Name), QStringLiteral("Анна: сообщение m199, 12:00"));
    EXPECT_EQ(latest->parent(), list);
    EXPECT_EQ(list->indexOfChild(latest), list->childCount() - 1);
    // Accessible rects are in screen coordinates, so the viewport is mapped there before
    // comparing.
    const QRect screen(f.view.viewport()->mapToGlobal(QPoint(0, 0)), f.view.viewport()->size());
    EXPECT_TRUE(screen.contains(latest->rect()));
    EXPECT_EQ(list->childAt(latest->rect().center().x(), latest->rect().center().y()), latest);

    // The interface follows its message when rows arrive and the view moves away from it.
    f.press(Qt::Key_Home);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Анна: сообщение m0, 12:00"));
    // The interface taken earlier stays usable after its row leaves the screen: it is no longer
    // among the children but still describes its message, and turns invalid once the row is
    // removed.
    EXPECT_EQ(list->indexOfChild(latest), -1);
    EXPECT_TRUE(latest->state().offscreen);
    f.rows.rows.removeLast();
    f.view.rowsRemoved(199, 1);
    EXPECT_FALSE(latest->isValid());
}

} // namespace

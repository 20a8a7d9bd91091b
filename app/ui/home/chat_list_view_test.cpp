/*
 * Tests the chat list as the user meets it: the view is shown with a real model and delegate,
 * drawn into an image whose pixels are counted by colour, and driven by mouse and key events.
 * Pixel checks look at small areas worked out from the same style values the layout uses, with
 * thresholds instead of exact pictures. The animation tests let real time pass in the event loop
 * and sample the frames between. The accessibility test reads the list through Qt's own interface.
 */
#include "app/ui/home/chat_list_view.h"

#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_row_delegate.h"
#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kiveta;

namespace {

constexpr const auto &st = style::kHome.chatList;

// The key equals the chat id, while islandRow puts "island:" in front of its id, so a chat and an
// island with the same id stay apart.
ChatListRow chatRow(const QString &id, const QString &title, qint64 unread = 0)
{
    ChatListRow row;
    row.key = id;
    row.chat.id = id;
    row.title = title;
    row.line = QStringLiteral("Как дела?");
    row.time = QStringLiteral("09:05");
    row.unread = unread;
    return row;
}

ChatListRow islandRow(const QString &id, const QString &title, int chats, bool collapsed)
{
    ChatListRow row;
    row.kind = ChatListRow::Kind::island;
    row.key = QStringLiteral("island:") + id;
    row.island.id = id;
    row.island.title = title;
    row.island.collapsed = collapsed;
    row.chatCount = chats;
    return row;
}

// Holds a shown view together with its palette and model. The order of the members matters: the
// view is given the model's address, so the model is declared first and destroyed last. The view
// is built while the model is still empty, and the rows come afterwards, as they would in a
// running list.
struct Fixture
{
    explicit Fixture(const QList<ChatListRow> &rows, bool dark = false)
        : colours(AppPalette::variant(ThemeFamily{}, dark))
    {
        model.setRows(rows);
        view.setPalette(colours.toQPalette());
        view.resize(360, 480);
        view.show();
    }

    // The image is the logical size times the ratio, so a 360 by 480 view at ratio 2 gives 720 by
    // 960 pixels, while painting stays in logical coordinates. It is filled first because a new
    // QImage holds undefined pixels. The picture is of the whole view but rowRect is in viewport
    // coordinates, so the two match as long as the viewport starts at the view's top left corner.
    QImage render(qreal ratio = 1)
    {
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    // Pixels of the row's area (in logical coordinates) close to the colour.
    int pixelsNear(const QImage &image, const QRect &area, const QColor &colour) const
    {
        int count = 0;
        const qreal ratio = image.devicePixelRatio();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. An area with top 10
        // and height 5 has bottom 14, and at ratio 2 the loop covers 20 to 29. The count is in
        // image pixels, so it grows with the square of the ratio.
        for (int y = int(area.top() * ratio); y < int((area.bottom() + 1) * ratio); ++y) {
            for (int x = int(area.left() * ratio); x < int((area.right() + 1) * ratio); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison binds tighter than +=, so each pixel adds 0 or 1. The three
                // channel differences are summed: 10, 10 and 3 make 23 and count as near, 8, 8 and
                // 8 make 24 and do not. This lets slightly blended pixels through.
                count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                             std::abs(c.blue() - colour.blue()) <
                         24;
            }
        }
        return count;
    }

    QRect rowRect(int row) { return view.visualRect(model.index(row)); }

    AppPalette colours;
    ChatListModel model;
    // No avatar cache is given, so the tests also cover the view working without one.
    ChatListView view{&model, nullptr, QStringLiteral("d-own")};
};

} // namespace

TEST(ChatListViewTest, TheBadgeShowsOnlyForUnreadChatsAndIsSubduedWhenMuted)
{
    struct Case
    {
        qint64 unread;
        bool muted;
        bool accentBadge;
        bool anyBadge;
    };
    // The two flags tell three looks apart: no badge, a badge in the accent colour, and a muted
    // badge that is there but without that colour.
    const Case cases[] = {
        {0, false, false, false},
        {3, false, true, true},
        {1234, false, true, true},
        {3, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unread);
        SCOPED_TRACE(c.muted);
        ChatListRow row = chatRow(QStringLiteral("c-1"), QStringLiteral("Аня"), c.unread);
        row.muted = c.muted;
        Fixture f({row});
        const QImage image = f.render();
        const QRect rect = f.rowRect(0);
        // The badge sits at the right end of the second line, below the time.
        const QRect badgeArea(rect.right() - st.paddingX - 48, rect.center().y(), 48,
                              rect.height() / 2 - st.bottomPadding);
        const int accent = f.pixelsNear(image, badgeArea, f.colours.primary);
        // More than 20 pixels are asked for, so a few stray ones near the accent colour do not
        // pass for a badge.
        EXPECT_EQ(accent > 20, c.accentBadge) << accent;
        const int window = f.pixelsNear(image, badgeArea, f.colours.window);
        // Turns the question round: a badge of whatever colour shows as more than 60 pixels that
        // are not the window's background. That is how the muted badge is found without naming its
        // colour.
        EXPECT_EQ(window < badgeArea.width() * badgeArea.height() - 60, c.anyBadge) << window;
    }
}

TEST(ChatListViewTest, AClickOnAnIslandHeaderFoldsItsChatsAwayOverTheAnimation)
{
    // Positions used below: 0 is a chat outside the island, 1 the header, 2 and 3 the island's
    // chats. Their islandKey has to equal the key islandRow makes, "island:i-1", to tie them to
    // the header.
    const QList<ChatListRow> expanded = [] {
        ChatListRow a = chatRow(QStringLiteral("c-a"), QStringLiteral("Работа"));
        ChatListRow b = chatRow(QStringLiteral("c-b"), QStringLiteral("Дом"));
        a.inIsland = b.inIsland = true;
        a.islandKey = b.islandKey = QStringLiteral("island:i-1");
        return QList<ChatListRow>{
            chatRow(QStringLiteral("c-0"), QStringLiteral("Заметки")),
            islandRow(QStringLiteral("i-1"), QStringLiteral("Семья"), 2, false), a, b};
    }();
    Fixture f(expanded);
    // Plays the owner's part. The view just reports the click, and the list folds because this
    // handler hands the model the shorter set of rows.
    QObject::connect(&f.view, &ChatListView::islandToggled, &f.view, [&](const QString &id) {
        EXPECT_EQ(id, QStringLiteral("i-1"));
        f.model.setRows(
            {expanded[0], islandRow(QStringLiteral("i-1"), QStringLiteral("Семья"), 2, true)});
    });
    // Taken before the click, because the same area is checked again once the row has gone.
    const QRect firstChild = f.rowRect(2);
    const QImage before = f.render();
    // The island's chats sit on the outline line that marks them as inside it.
    const QRect marker(firstChild.left() + st.islandIndent, firstChild.top() + 8,
                       st.islandLineWidth, firstChild.height() - 16);
    // More pixels than the marker is high, so the line has to be wider than a single column.
    EXPECT_GT(f.pixelsNear(before, marker, f.colours.outline), marker.height());

    QSignalSpy opened(&f.view, &ChatListView::chatOpened);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.rowRect(1).center());
    // A click on the header must not also open a chat.
    EXPECT_TRUE(opened.isEmpty());
    // The body shrinks from the bottom: the island's rows stay while it folds.
    QList<int> bodyHeights;
    const qint64 foldMs = st.arrowTurnMs;
    QElapsedTimer clock;
    clock.start();
    // The model keeps all four rows until the fold is over, though it was given two, so the row
    // count tells when the animation ends. The time limit keeps a fold that never ends from
    // hanging the test.
    while (f.model.rowCount() == 4 && clock.elapsed() < 4 * foldMs) {
        QTest::qWait(15);
        // Asked again because the fold may have ended during the wait, and rows 2 and 3 would then
        // no longer exist.
        if (f.model.rowCount() == 4)
            bodyHeights.append(f.rowRect(2).height() + f.rowRect(3).height());
    }
    EXPECT_EQ(f.model.rowCount(), 2);
    // The clock starts after the click, when the fold is already running, so a little less than
    // the full time is accepted: a 200 ms fold would need at least 190.
    EXPECT_GE(clock.elapsed(), foldMs * 95 / 100);
    // At least one sample must be strictly between nothing and two plain rows. The open body is
    // two rows plus the bottom padding, so a list that jumped straight from open to gone would
    // fail.
    EXPECT_TRUE(std::any_of(bodyHeights.cbegin(), bodyHeights.cend(),
                            [](int h) { return h > 0 && h < 2 * st.rowHeight; }))
        << "the body passes through heights between";
    // Read backwards the heights must rise, so in time they never grow; equal neighbours are fine,
    // as two samples can fall on the same frame.
    EXPECT_TRUE(std::is_sorted(bodyHeights.crbegin(), bodyHeights.crend())) << "it only shrinks";
    const QImage after = f.render();
    EXPECT_EQ(f.pixelsNear(after, firstChild, f.colours.window),
              firstChild.width() * firstChild.height())
        << "the folded chats leave the list";

    // Opening again grows the body from nothing to its full height.
    f.model.setRows(expanded);
    // Shortly after the rows return, both chats together must still be lower than one row, which
    // shows that the body starts from nothing and not at its full height.
    QTest::qWait(10);
    EXPECT_LT(f.rowRect(2).height() + f.rowRect(3).height(), st.rowHeight);
    QTest::qWait(2 * foldMs);
    EXPECT_EQ(f.rowRect(2).height(), st.rowHeight);
    // The last chat of an island also carries the padding that closes the body, so it is taller
    // than the one above.
    EXPECT_EQ(f.rowRect(3).height(), st.rowHeight + st.bottomPadding);
}

TEST(ChatListViewTest, TheKeyboardMovesThroughRowsOpensChatsAndFoldsIslands)
{
    Fixture f({chatRow(QStringLiteral("c-1"), QStringLiteral("Аня")),
               islandRow(QStringLiteral("i-1"), QStringLiteral("Семья"), 1, false),
               chatRow(QStringLiteral("c-2"), QStringLiteral("Борис"))});
    QSignalSpy opened(&f.view, &ChatListView::chatOpened);
    QSignalSpy toggled(&f.view, &ChatListView::islandToggled);
    // Keyboard focus needs an active window, so the test waits for activation before it sets the
    // focus and stops here if none comes.
    f.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    f.view.setFocus();
    ASSERT_EQ(f.view.currentIndex().row(), 0);

    const QRect first = f.rowRect(0);
    // A narrow strip at the left edge of row 0, clear of the corners. It is measured while the row
    // is current and again after Down, and must have lost accent pixels.
    const QRect edge(first.left(), first.top() + 8, 4, first.height() - 16);
    const int focusedEdge = f.pixelsNear(f.render(), edge, f.colours.primary);
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_GT(focusedEdge, f.pixelsNear(f.render(), edge, f.colours.primary))
        << "the focus ring moves with the current row";

    // The first Down left row 1 current, so Return toggles the island. Down and Enter open "c-2"
    // in row 2, then two steps up and Return open "c-1" in row 0. Nothing answers islandToggled
    // here, so the rows keep their places. Both Return and the keypad's Enter are tried.
    QTest::keyClick(&f.view, Qt::Key_Return);
    QTest::keyClick(&f.view, Qt::Key_Down);
    QTest::keyClick(&f.view, Qt::Key_Enter);
    QTest::keyClick(&f.view, Qt::Key_Up);
    QTest::keyClick(&f.view, Qt::Key_Up);
    QTest::keyClick(&f.view, Qt::Key_Return);
    // The sizes are asserted before the entries are read, as indexing a missing one would crash
    // the test.
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toString(), QStringLiteral("i-1"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("c-2"));
    EXPECT_EQ(opened[1][0].toString(), QStringLiteral("c-1"));
}

TEST(ChatListViewTest, ScreenReadersSeeAListOfTheRowsTexts)
{
    // A row with both a draft and unread messages, so the list is compared on more than plain
    // previews.
    ChatListRow draft = chatRow(QStringLiteral("c-2"), QStringLiteral("Борис"), 2);
    draft.lineKind = ChatRowLine::draft;
    draft.line = QStringLiteral("завтра в 10");
    const QList<ChatListRow> rows = {
        chatRow(QStringLiteral("c-1"), QStringLiteral("Аня"), 5),
        islandRow(QStringLiteral("i-1"), QStringLiteral("Семья"), 1, false), draft};
    Fixture f(rows);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&f.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Список чатов"));
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->child(i)->text(QAccessible::Name), rows[i].accessibleText());
    }
    // Spelled out once in full: the loop compares with accessibleText() itself and would not
    // notice a mistake in that text.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QStringLiteral("Аня. Как дела?. 09:05. Непрочитанных: 5"));
}

TEST(ChatListViewTest, TheAvatarCarriesTheMarksOfAGroupAndOfALivePlace)
{
    struct Case
    {
        bool direct;
        bool livePlace;
        bool kindMark;
    };
    // The two marks are independent: the kind mark follows from the chat not being direct, and a
    // live place neither adds nor hides it. All four combinations are drawn.
    const Case cases[] = {
        {true, false, false},
        {false, false, true},
        {true, true, false},
        {false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direct);
        SCOPED_TRACE(c.livePlace);
        ChatListRow row = chatRow(QStringLiteral("c-1"), QStringLiteral("Аня"));
        row.chat.isDirect = c.direct;
        row.livePlace = c.livePlace;
        Fixture f({row});
        const QImage image = f.render();
        const QRect rect = f.rowRect(0);
        // The avatar is centred in the row's height without its bottom padding, so the padding is
        // taken off before halving what is left.
        const int avatarTop = rect.top() + (rect.height() - st.bottomPadding - st.avatarSize) / 2;
        const int avatarRight = rect.left() + st.paddingX + st.avatarSize;
        // The square starts 14 to the left of the avatar's right edge and is 17 wide, so it
        // reaches 3 beyond the avatar to the right, and 3 above it as well.
        const QRect placeCorner(avatarRight - 14, avatarTop - 3, 17, 17);
        EXPECT_EQ(f.pixelsNear(image, placeCorner, QColor(229, 57, 53)) > 4, c.livePlace);
        // The kind mark is a dark disc over the avatar's lower right.
        const QRect kindCorner(avatarRight - 12, avatarTop + st.avatarSize - 12, 10, 10);
        EXPECT_EQ(f.pixelsNear(image, kindCorner, f.colours.secondaryText) > 10, c.kindMark);
    }
}

TEST(ChatListViewTest, AnIslandsArrowTurnsWhenItFoldsAndRestsWhenItIsFirstShown)
{
    const ChatListRow open = islandRow(QStringLiteral("i-1"), QStringLiteral("Семья"), 1, false);
    const ChatListRow folded = islandRow(QStringLiteral("i-1"), QStringLiteral("Семья"), 1, true);
    Fixture f({folded, islandRow(QStringLiteral("i-2"), QStringLiteral("Дача"), 1, false)});
    const auto *delegate = qobject_cast<ChatRowDelegate *>(f.view.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // A turn of 0 is a folded island and 1 an open one. Both are read at once, with no wait, so an
    // arrow that started moving on first show would fail.
    EXPECT_EQ(delegate->arrowTurn(f.model.rowAt(0)), 0.0);
    EXPECT_EQ(delegate->arrowTurn(f.model.rowAt(1)), 1.0);

    // Collects the arrow's position at each change the delegate announces, which gives the frames
    // as they were painted and not just the end state.
    QList<qreal> turns;
    QObject::connect(delegate, &ChatRowDelegate::rowChanged, &f.view, [&](const QString &key) {
        EXPECT_EQ(key, open.key);
        turns.append(delegate->arrowTurn(f.model.rowAt(0)));
    });
    // Opens the first island and drops the second in one update. The key is the same in both
    // states, which lets the turn go on from the folded position, and any change announced for
    // another row fails the check above.
    f.model.setRows({open});
    QTest::qWait(style::kHome.chatList.arrowTurnMs * 2);
    EXPECT_TRUE(std::any_of(turns.cbegin(), turns.cend(), [](qreal t) { return t > 0 && t < 1; }))
        << "the arrow turns through the frames between";
    // The turn must never go backwards; equal values in a row are accepted.
    EXPECT_TRUE(std::is_sorted(turns.cbegin(), turns.cend())) << "no frame jumps ahead";
    EXPECT_EQ(delegate->arrowTurn(f.model.rowAt(0)), 1.0);

    // A new island shows at rest, whatever its state.
    f.model.setRows({open, islandRow(QStringLiteral("i-3"), QStringLiteral("Спорт"), 1, true)});
    // Read straight after the rows are set: the new folded island is already at 0, though the open
    // one above it has just finished turning.
    EXPECT_EQ(delegate->arrowTurn(f.model.rowAt(1)), 0.0);
}

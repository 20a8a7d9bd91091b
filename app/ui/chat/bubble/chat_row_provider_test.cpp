/*
 * Runs the row provider over the fixture's messages and checks the outcome as rectangles, grabbed
 * pixels, recorded action strings and accessible names. Screen joins the fixture, the provider and
 * a real list in a shown window. The tests then edit the fixture's data in place, call
 * contextChanged() and repaint, because a row's input is worked out again when it is next measured
 * or painted. One test uses the provider with no list, to check that the number of kept bubbles
 * has a limit.
 */
#include "app/ui/chat/bubble/chat_row_provider.h"

#include "app/ui/chat/bubble/chat_rows_test_support.h"
#include "app/ui/chat/message_list/message_list_view.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// Long enough to wrap at the list widths used here, so the bubble's width comes from its limit and
// not from the text.
const QString kLong = QStringLiteral(
    "Сегодня в офисе отключат воду с 14:00 до 16:00, плановые работы. Кофемашина тоже не будет "
    "работать, так что запаситесь заранее. Завтра всё вернут как было, обещали не задерживать.");

// The order of the members matters: they are destroyed from the last to the first, so the window
// takes its list down while the provider and the fixture's data still exist.
struct Screen
{
    ChatFixture chat;
    QStringList calls;
    std::unique_ptr<ChatRowProvider> rows;
    QWidget window;
    MessageListView *list = nullptr;

    // Message i lies at index i - 1 with the key seq-i, and every third one is own. Screen(3) thus
    // ends with an own message at 08:03.
    explicit Screen(int messages)
    {
        for (int i = 1; i <= messages; ++i) {
            const QString device =
                i % 3 == 0 ? QStringLiteral("dev-me") : QStringLiteral("dev-anna-1");
            chat.add(i, device, at(8, 0) + std::chrono::minutes(i), kLong);
        }
        BubbleActions actions;
        // The callbacks write to this object's calls, in the order the clicks arrive, so a test
        // can compare the whole list.
        actions.react = [this](const QString &key, const QString &emoji) {
            calls.append(key + QLatin1Char(' ') + emoji);
        };
        actions.openActions = [this](const QString &key, const QRect &) {
            calls.append(QStringLiteral("actions ") + key);
        };
        rows = std::make_unique<ChatRowProvider>(chat.context, actions);
        // The list takes part of a wide window, as beside the chat list.
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Leaves about 600 of a 1600 wide window to the list, so a limit taken from the window
        // would show up as a wider bubble.
        layout->addSpacing(1000);
        list = new MessageListView(rows.get(), &window);
        layout->addWidget(list);
        rows->attachView(list);
        rows->setTheme(AppPalette::variant(ThemeFamily::standard, false),
                       QFont(QStringLiteral("DejaVu Sans")));
        window.resize(1600, 700);
        window.show();
        list->reset(int(chat.visible.size()), false, false);
        // Lets the show and layout events run, so that the rows have bubbles before a test asks
        // for them; bubbleAt() gives null for a row not built yet.
        QCoreApplication::processEvents();
    }

    // Bubble rectangles are relative to their row, so the row's own top left is added to get a
    // point to click.
    QPoint inViewport(int index, QPointF inRow) const
    {
        return list->layout().rowRect(index).topLeft() + inRow.toPoint();
    }
};

} // namespace

TEST(ChatRowProviderTest, BubbleWidthsFollowTheListViewportNotTheWindow)
{
    Screen screen(12);
    const int last = int(screen.chat.visible.size()) - 1;
    // The wrapped text nearly fills the bubble's maximum: 0.75 of the list's viewport, where
    // the window's width would allow the full 560.
    for (const int window : {1600, 1400}) {
        screen.window.resize(window, 700);
        QCoreApplication::processEvents();
        // Paints at once, so the bubble read below is laid out for the new viewport width.
        screen.list->viewport()->repaint();
        const int viewport = screen.list->viewport()->width();
        // Below 700 the limit of 0.75 stays under 525, clear of 560, so the two limits cannot be
        // mistaken for each other.
        ASSERT_LT(viewport, 700);
        const MessageBubble *own = screen.rows->bubbleAt(last);
        ASSERT_NE(own, nullptr);
        EXPECT_LE(own->bubbleRect().width(), 0.75 * viewport) << window;
        // Wrapped lines rarely fill the limit exactly, hence the slack of 60: a viewport of 600
        // accepts widths above 390 and up to 450.
        EXPECT_GT(own->bubbleRect().width(), 0.75 * viewport - 60) << window;
        EXPECT_DOUBLE_EQ(own->bubbleRect().right(), screen.list->layout().rowWidth()) << window;
    }
    // The rows follow the list's palette from light to dark.
    for (const bool dark : {false, true}) {
        const AppPalette palette = AppPalette::variant(ThemeFamily::standard, dark);
        // The provider takes a new palette at its next paint, which the grab below brings about.
        screen.list->setPalette(palette.toQPalette());
        const QImage shown = screen.list->viewport()->grab().toImage();
        const QRect row = screen.list->layout().rowRect(last);
        const QRectF box = screen.rows->bubbleAt(last)->bubbleRect().translated(row.topLeft());
        // Three pixels in from the left edge at mid height there is padding, so the pixel shows
        // the fill and no text.
        EXPECT_EQ(shown.pixel(QPoint(int(box.left()) + 3, int(box.center().y()))),
                  BubbleTheme::from(palette, QFont()).accent.fill.rgb())
            << dark;
    }
}

TEST(ChatRowProviderTest, ClicksBecomeTheScreensActionsAndARevealedSpoilerStays)
{
    Screen screen(3);
    const int last = 2;
    // Reactions are looked up by the message's seq, 3, and not by the row's index, 2.
    screen.chat.reactions.insert(
        3, MessageReactions{{{QStringLiteral("👍"), {QStringLiteral("dev-anna-1")}}},
                            {{QStringLiteral("dev-anna-1"), {}, QStringLiteral("👍")}}});
    Message &spoiled = screen.chat.visible[last];
    spoiled.payload.text = QStringLiteral("секрет");
    // The span covers the whole word, and its start, 0, is the number by which revealed() names
    // the spoiler later on.
    spoiled.payload.formats = {FormatSpan{0, 6, FormatStyle::spoiler}};
    screen.rows->contextChanged();
    // One word and a chip replace several lines of text, so the list has to hear that the row's
    // height changed.
    screen.list->rowChanged(last);
    screen.list->viewport()->repaint();
    QCoreApplication::processEvents();

    const MessageBubble *bubble = screen.rows->bubbleAt(last);
    ASSERT_NE(bubble, nullptr);
    ASSERT_EQ(bubble->reactionRects().size(), 1);
    QTest::mouseClick(screen.list->viewport(), Qt::LeftButton, {},
                      screen.inViewport(last, bubble->reactionRects()[0].center()));
    // A right click on the hidden text opens the actions and must leave the spoiler closed, as the
    // accessible name shows below.
    QTest::mouseClick(screen.list->viewport(), Qt::RightButton, {},
                      screen.inViewport(last, bubble->textRect().center()));
    EXPECT_EQ(screen.calls,
              (QStringList{QStringLiteral("seq-3 👍"), QStringLiteral("actions seq-3")}));

    // Screen readers read the row as it shows: the spoiler hidden until it is opened.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(screen.list);
    ASSERT_NE(list, nullptr);
    // The same interface is asked again after the click, so its name has to follow the row's
    // state.
    QAccessibleInterface *latest = list->child(list->childCount() - 1);
    EXPECT_FALSE(latest->text(QAccessible::Name).contains(QStringLiteral("секрет")));
    QTest::mouseClick(screen.list->viewport(), Qt::LeftButton, {},
                      screen.inViewport(last, bubble->textRect().center()));
    EXPECT_EQ(screen.rows->bubbleAt(last)->revealed(), (QSet<int>{0}));
    EXPECT_EQ(latest->text(QAccessible::Name), QStringLiteral("Вы: секрет, 08:03, Отправлено"));
    // A later change of the message keeps its spoiler open.
    screen.chat.reactions.remove(3);
    screen.rows->contextChanged();
    screen.list->viewport()->repaint();
    // The missing chip proves that the bubble took the new input, so the spoiler found open below
    // is not just the old bubble left in place.
    EXPECT_TRUE(screen.rows->bubbleAt(last)->reactionRects().isEmpty());
    EXPECT_EQ(screen.rows->bubbleAt(last)->revealed(), (QSet<int>{0}));
    EXPECT_EQ(screen.rows->accessibleName(last), QStringLiteral("Вы: секрет, 08:03, Отправлено"));
}

TEST(ChatRowProviderTest, EstimatesNeedNoLayoutAndTheKeptBubblesAreBounded)
{
    ChatFixture chat;
    // Three times the number of bubbles kept, so measuring them in order has to push the early
    // rows out.
    for (int i = 1; i <= 1200; ++i)
        chat.add(i, QStringLiteral("dev-anna-1"), at(8, 0) + std::chrono::minutes(i), kLong);
    ChatRowProvider rows(chat.context);
    const int estimate = rows.estimatedHeight(5, 576);
    const int measured = rows.measure(5, 576);
    // Half the real height is allowed either way: a row of 100 may be estimated from 50 to 150.
    EXPECT_NEAR(estimate, measured, measured / 2) << "an estimate near the real height";
    for (int i = 0; i < rows.rowCount(); ++i)
        rows.measure(i, 576);
    EXPECT_LE(rows.keptBubbles(), ChatRowProvider::kKeptBubbles);
    EXPECT_EQ(rows.bubbleAt(5), nullptr) << "an early row was let go";
    EXPECT_EQ(rows.measure(5, 576), measured) << "and comes back the same";
}

TEST(ChatRowProviderTest, AJumpedToRowFadesItsHighlightIn)
{
    Screen screen(4);
    const int row = 2; // an own message
    const AppPalette palette = AppPalette::variant(ThemeFamily::standard, false);
    // Left of an own bubble lies only the list's background, or the highlight over it.
    auto beside = [&] {
        const QImage shown = screen.list->viewport()->grab().toImage();
        const QRect rect = screen.list->layout().rowRect(row);
        const QRectF box = screen.rows->bubbleAt(row)->bubbleRect().translated(rect.topLeft());
        return QColor(shown.pixel(QPoint(int(box.left()) - 20, int(box.center().y()))));
    };
    EXPECT_EQ(beside(), palette.window);
    ASSERT_TRUE(screen.list->jumpToKey(QStringLiteral("seq-3")));
    // Taken straight after the jump, while the tint is still weak, to compare with the full tint.
    const QColor start = beside();
    // The wait has to outlast the fade, since the last check expects the final tint.
    QTest::qWait(400);
    const QColor full = beside();
    EXPECT_NE(full, palette.window);
    EXPECT_LT(full.lightness(), start.lightness()) << "the tint grows as it comes in";
    // Blends the accent over the window colour: a window blue of 255 and an accent blue of 200
    // would give 219.3 + 28, about 247. The 3 allows for rounding.
    EXPECT_NEAR(full.blue(), palette.window.blue() * (1 - 0.14) + palette.primary.blue() * 0.14, 3)
        << "the accent colour at its full opacity";
}

TEST(ChatRowProviderTest, AFetchedPhotoReplacesItsPreviewOnceDecoded)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("full.jpg"));
    QImage full(800, 600, QImage::Format_RGB32);
    // Mostly blue, while the preview is mostly red, so one pixel tells which of the two is shown.
    full.fill(QColor(40, 90, 200));
    ASSERT_TRUE(full.save(file, "JPEG", 95));

    Screen screen(1);
    Message &photo = screen.chat.visible[0];
    photo.payload.files = {
        ChatFixture::photo(QStringLiteral("fetched"), QSize(80, 60), QColor(220, 40, 40))};
    QString fetched;
    // Reads the path by reference, so assigning it later changes the status without a new
    // callback.
    screen.chat.context.tileStatus = [&fetched](const Message &, const AttachmentRecord &) {
        return TileStatus{false, {}, fetched};
    };
    screen.rows->contextChanged();
    screen.list->rowChanged(0);
    auto centre = [&] {
        screen.list->viewport()->repaint();
        const QImage shown = screen.list->viewport()->grab().toImage();
        const QRect row = screen.list->layout().rowRect(0);
        const QRectF tile = screen.rows->bubbleAt(0)->fileRect(0).translated(row.topLeft());
        return QColor(shown.pixel(tile.center().toPoint()));
    };
    EXPECT_GT(centre().red(), 180) << "the preview";

    fetched = file;
    screen.rows->contextChanged();
    // Each try repaints and grabs again while events run in between, so the photo is seen once its
    // decoding is done. The preview's blue of about 40 cannot pass 160.
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre().blue() > 160; }, 5000))
        << "the decrypted copy, decoded off the UI thread";
    EXPECT_LT(centre().red(), 80);
}

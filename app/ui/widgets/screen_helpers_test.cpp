/*
 * Exercises the small helpers that screens share: dialogs, notices, menu rows, explanation
 * bubbles, accessible roles and image pasting. Most tests build a real window, act on it through
 * simulated keys, clicks or accessible actions, and then wait on a condition, because dialogs and
 * closing widgets finish through the event loop. Dialog results come back from coroutines that
 * write into variables of the test.
 */
#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/explanation_bubble.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/image_paste_scope.h"
#include "app/ui/widgets/menu_row.h"
#include "app/ui/widgets/privacy_link.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::shownDialog;
using kiveta::testing::waitUntil;

namespace {

// A yes/no dialog as the confirmations build it.
QWidget *yesNo(QDialog &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *yes = new QPushButton(QStringLiteral("Да"), content);
    yes->setObjectName(QStringLiteral("yes"));
    layout->addWidget(yes);
    // The button is also the connection's context, so the handler goes away together with the
    // dialog's content.
    QObject::connect(yes, &QPushButton::clicked, yes, [yes] { popWithTrue(yes); });
    return content;
}

// Widgets laid over the window inside it (dialogs are windows of their own).
int overlays(QWidget &window)
{
    int count = 0;
    // Adds 1 for each direct child that is not a window, so the dialog itself is left out and only
    // what covers the window inside it counts.
    for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        count += !child->isWindow();
    return count;
}

// The result alone cannot tell a dismissed dialog from one still open, since both have no value;
// done makes the difference.
struct DialogRun
{
    bool done = false;
    std::optional<QVariant> result;
};

// Writes through the run pointer after the dialog closes, so the caller's struct has to live until
// done is set.
QCoro::Task<void> runDialog(QWidget *context, DialogOptions options, DialogRun *run)
{
    DialogBuilder builder = yesNo;
    run->result = co_await showAppDialog(std::move(builder), context, options);
    run->done = true;
}

} // namespace

TEST(AppDialogTest, ClosedByItsButtonGivesTheValueEscapeGivesNone)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    DialogOptions options;
    options.barrierColor = QColor(0, 0, 0, 235);

    DialogRun confirmed;
    // The coroutine runs up to its wait and returns here with the dialog pending; the test goes on
    // to operate that dialog itself.
    auto first = runDialog(&window, options, &confirmed);
    QDialog *dialog = shownDialog(QString(), std::chrono::seconds(10));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(overlays(window), 1) << "the barrier covers the window";
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("yes")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirmed.done; }));
    EXPECT_EQ(confirmed.result, QVariant(true));
    // The barrier may go a little later than the result arrives, so its removal is waited for
    // separately. It also leaves a clean start for the second dialog.
    ASSERT_TRUE(waitUntil([&] { return overlays(window) == 0; }));

    DialogRun dismissed;
    auto second = runDialog(&window, {}, &dismissed);
    dialog = shownDialog(QString(), std::chrono::seconds(10));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dismissed.done; }));
    EXPECT_EQ(dismissed.result, std::nullopt);
}

TEST(AppDialogTest, AModalPageIsNarrowAndGoneWithItsOwner)
{
    // Allocated on the heap because the test deletes it while the dialog is still open.
    auto *window = new QWidget;
    window->resize(1280, 720);
    window->show();
    bool done = false;
    std::optional<QVariant> result;
    // Takes everything as parameters, which the coroutine keeps in its frame; captures would be
    // lost with the temporary lambda once it suspends.
    auto task = [](QWidget *context, bool *finished,
                   std::optional<QVariant> *value) -> QCoro::Task<void> {
        DialogBuilder builder = [](QDialog &) -> QWidget * {
            auto *wide = new QWidget;
            wide->setMinimumSize(300, 2000);
            return wide;
        };
        *value = co_await presentModal(std::move(builder), context);
        *finished = true;
    }(window, &done, &result);
    QDialog *dialog = shownDialog(QString(), std::chrono::seconds(10));
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), 420);
    // The content demands a height of 2000, which is over 80 percent of any available height below
    // 2500, so there the limit has to win over the minimum size.
    EXPECT_LE(dialog->height(), int(window->screen()->availableGeometry().height() * 0.8));
    // Deleting the owner must end the wait with no value, not leave the coroutine suspended for
    // good.
    delete window;
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(result, std::nullopt);
}

TEST(SnackBarTest, ShownForFourSecondsAndDroppedForAScreenThatIsGone)
{
    QWidget window;
    window.resize(800, 600);
    auto *screen = new QWidget(&window);
    // The window has not been shown yet, so this notice has to be dropped, not kept for later.
    showSnackText(screen, QStringLiteral("не показан"));
    EXPECT_EQ(SnackBar::of(&window), nullptr) << "a screen never shown gets no notice";
    window.show();
    showSnackText(screen, QStringLiteral("Скопировано"));
    showSnackText(screen, QStringLiteral("Сохранено"));
    SnackBar *bar = SnackBar::of(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window.findChildren<SnackBar *>().size(), 1) << "a new notice replaces the old";
    EXPECT_EQ(bar->text(), QStringLiteral("Сохранено"));
    EXPECT_TRUE(bar->isVisible());
    // QRect::bottom() is the last row inside the rectangle, one less than the edge: 600 - 16 - 1 =
    // 583.
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 16 - 1);
    QElapsedTimer clock;
    clock.start();
    // The limit of 6 s only stops a hang; the duration itself is checked by the next line, to
    // within 250 ms of 4 s.
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }, std::chrono::seconds(6)));
    EXPECT_NEAR(double(clock.elapsed()), 4000.0, 250.0);
    // Becomes null when the screen is deleted, so the call below passes a null context, as a late
    // callback would.
    QPointer<QWidget> gone = screen;
    delete screen;
    showSnackText(gone, QStringLiteral("после"));
    EXPECT_FALSE(bar->isVisible());
}

TEST(MenuRowTest, ALongLabelTakesTwoLinesAndEndsWithAnEllipsis)
{
    int activations = 0;
    MenuRow row(nullptr, QStringLiteral("Очень длинное название пункта меню, которое никак не "
                                        "помещается в две строки узкого меню на экране"));
    QObject::connect(&row, &MenuRow::activated, &row, [&] { ++activations; });
    // The height is asked for at the same width the row then gets, so the two lines have the room
    // they were measured for.
    row.resize(220, row.heightForWidth(220));
    const QStringList lines = row.shownLines();
    ASSERT_EQ(lines.size(), 2);
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    MenuRow shortRow(nullptr, QStringLiteral("Закрепить"));
    shortRow.resize(220, 48);
    EXPECT_EQ(shortRow.shownLines(), QStringList{QStringLiteral("Закрепить")});
    // Return and a left click each activate the row once, hence the expected 2.
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(activations, 2);
}

TEST(ExplanationBubbleTest, BelowAnAnchorHighUpAboveOneLowDownClosedByAClick)
{
    QWidget window;
    window.resize(1000, 800);
    auto *high = new QWidget(&window);
    high->setGeometry(500, 100, 20, 20);
    auto *low = new QWidget(&window);
    low->setGeometry(500, 600, 20, 20);
    window.show();

    QPointer<ExplanationBubble> below = showExplanationBubble(high, QStringLiteral("Пояснение"));
    // The anchor ends at y = 120 and the gap is 8, so the panel starts at 128. Its left edge is
    // expected at 24, although the anchor stands at x = 500.
    EXPECT_EQ(below->panelRect().top(), 100 + 20 + 8);
    EXPECT_EQ(below->panelRect().left(), 24);
    EXPECT_EQ(below->panelRect().width(), 420);
    // The panel spans x from 24 to 444, so this click lands well outside it.
    QTest::mouseClick(below, Qt::LeftButton, {}, QPoint(900, 700));
    ASSERT_TRUE(waitUntil([&] { return below.isNull(); }));

    QPointer<ExplanationBubble> above = showExplanationBubble(low, QStringLiteral("Пояснение"));
    // Adding 1 to bottom() gives the true lower edge, 592, which is 8 above the anchor's top at
    // 600.
    EXPECT_EQ(above->panelRect().bottom() + 1, 600 - 8);
    QTest::keyClick(above, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return above.isNull(); }));
}

TEST(PaintedControlsTest, ReadAsWhatTheyShowAndPressAsTheyClick)
{
    QWidget window;
    window.resize(800, 600);
    auto *row = new MenuRow(nullptr, QStringLiteral("Закрепить"), std::nullopt, &window);
    auto *button = new FilledButton(QStringLiteral("Войти"), &window);
    auto *link = new PrivacyLink(&window);
    auto *screen = new QWidget(&window);
    window.show();
    int activations = 0;
    int clicks = 0;
    QObject::connect(row, &MenuRow::activated, row, [&] { ++activations; });
    QObject::connect(button, &FilledButton::clicked, button, [&] { ++clicks; });

    // Qt's accessibility cache owns the interfaces it returns, so the test does not delete them.
    QAccessibleInterface *rowFace = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(rowFace->role(), QAccessible::MenuItem);
    EXPECT_EQ(rowFace->text(QAccessible::Name), QStringLiteral("Закрепить"));
    kiveta::testing::pressAccessible(rowFace);
    // Waiting for the count, not checking it at once, also covers a press that is delivered
    // through the event loop.
    ASSERT_TRUE(waitUntil([&] { return activations == 1; }));

    QAccessibleInterface *buttonFace = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(buttonFace->role(), QAccessible::Button);
    EXPECT_EQ(buttonFace->text(QAccessible::Name), QStringLiteral("Войти"));
    // While busy the button must both report the state and stop offering the press action, so
    // assistive tools cannot trigger it a second time.
    button->setBusy(true);
    EXPECT_TRUE(buttonFace->state().busy) << "the spinner is read as the busy state";
    EXPECT_FALSE(buttonFace->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    button->setBusy(false);
    EXPECT_FALSE(buttonFace->state().busy);
    // After the busy state ends the press has to work again, and it must arrive as exactly one
    // ordinary click.
    kiveta::testing::pressAccessible(buttonFace);
    ASSERT_TRUE(waitUntil([&] { return clicks == 1; }));

    const QAccessibleInterface *linkFace = QAccessible::queryAccessibleInterface(link);
    EXPECT_EQ(linkFace->role(), QAccessible::Link);
    EXPECT_EQ(linkFace->text(QAccessible::Name), QStringLiteral("Политика конфиденциальности"));
    EXPECT_EQ(linkFace->text(QAccessible::Description), PrivacyLink::address().toString());

    showSnackText(screen, QStringLiteral("Скопировано"));
    const QAccessibleInterface *snackFace =
        QAccessible::queryAccessibleInterface(SnackBar::of(&window));
    EXPECT_EQ(snackFace->role(), QAccessible::Notification);
    EXPECT_EQ(snackFace->text(QAccessible::Name), QStringLiteral("Скопировано"));

    const QAccessibleInterface *bubbleFace = QAccessible::queryAccessibleInterface(
        showExplanationBubble(screen, QStringLiteral("Пояснение")));
    EXPECT_EQ(bubbleFace->text(QAccessible::Description), QStringLiteral("Пояснение"));
    // Comes last, with the notice and the bubble already open; an empty list means that no control
    // without a name was found in the window.
    EXPECT_EQ(kiveta::testing::unnamedControls(&window), std::vector<std::string>());
}

TEST(ImagePasteScopeTest, AnImageGoesToTheHandlerTextIsPastedAsText)
{
    QLineEdit input;
    input.show();
    QList<QByteArray> images;
    new ImagePasteScope(&input, [&](const QByteArray &png) { images << png; });

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto *withImage = new QMimeData;
    withImage->setImageData(image);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(withImage);
    QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(images.size(), 1);
    // The handler receives encoded PNG bytes; decoding them and comparing the size of 4 by 3 shows
    // that the picture survived the trip.
    EXPECT_EQ(QImage::fromData(images[0], "PNG").size(), QSize(4, 3));
    EXPECT_TRUE(input.text().isEmpty());

    // Replaces the image on the clipboard. The same shortcut must now fall through to the input's
    // own paste, leaving the image count at 1.
    QApplication::clipboard()->setText(QStringLiteral("текст"));
    QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(images.size(), 1);
    EXPECT_EQ(input.text(), QStringLiteral("текст"));
}

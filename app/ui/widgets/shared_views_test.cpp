/*
 * Exercises shared widgets mostly in shown windows, driving them by accessible presses and mouse
 * clicks and then polling, because their effects may arrive through the event loop. Fingerprint
 * splitting and strip centring are also checked as plain calculations against tables. Expected
 * positions are written as sums of inset, step and gap, so a changed style value breaks the
 * matching sum here. The closing test lays the views out together in each palette and saves
 * pictures of them.
 */
#include "app/core/display_name.h"
#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/about_section.h"
#include "app/ui/widgets/archive_info_row.h"
#include "app/ui/widgets/explained_label.h"
#include "app/ui/widgets/explanation_bubble.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/find_person_row.h"
#include "app/ui/widgets/fingerprint_digits.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/media/image_viewer_thumbnail_strip.h"
#include "app/ui/widgets/media/strip_centring.h"
#include "app/ui/widgets/sheet_scroll_frame.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::findAccessible;
using kiveta::testing::pressAccessible;
using kiveta::testing::waitUntil;

namespace {

// Six groups of five figures, which split evenly into two lines of three; the digits test and the
// screenshot sheet share it.
const QString kFingerprint = QStringLiteral("12345 67890 11223 34455 66778 89900");

// Polls until the window has a bubble among its descendants, and returns null if the wait runs
// out, so callers check the result before using it. The search takes whichever bubble it meets, so
// an earlier one must be gone before the next is opened.
ExplanationBubble *openBubble(QWidget *window)
{
    ExplanationBubble *found = nullptr;
    waitUntil([&] {
        found = window->findChild<ExplanationBubble *>();
        return found != nullptr;
    });
    return found;
}

} // namespace

TEST(FindPersonRowTest, SubtitleAndButtonFollowWhoWasFoundAndTheMode)
{
    struct Case
    {
        const char *name;
        std::optional<QString> username;
        bool isSelf;
        bool addMode;
        QString subtitle;
        QString button; // empty: none
    };
    // A missing user name and a present but empty one are separate inputs that must give the same
    // dash. The mode changes the button's text and leaves the subtitle alone.
    const Case cases[] = {
        {"another person", QStringLiteral("masha"), false, false, QStringLiteral("@masha"),
         QStringLiteral("Написать")},
        {"adding to a group", QStringLiteral("masha"), false, true, QStringLiteral("@masha"),
         QStringLiteral("Добавить")},
        {"without a user name", std::nullopt, false, false, QStringLiteral("@—"),
         QStringLiteral("Написать")},
        {"with an empty user name", QString(), false, true, QStringLiteral("@—"),
         QStringLiteral("Добавить")},
        {"the user themselves", QStringLiteral("me"), true, false, QStringLiteral("Это вы"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        int runs = 0;
        const FoundPerson person{.id = QStringLiteral("u-1"),
                                 .username = c.username,
                                 .displayName = QStringLiteral("Маша Петрова"),
                                 .avatarUrl = std::nullopt};
        // The layout hands the row to the window on the stack, so each case frees its own row; the
        // callback may hold a reference to the counter because both live within one pass.
        auto *row = new FindPersonRow(person, nullptr, c.isSelf, c.addMode, [&] { ++runs; });
        layout->addWidget(row);
        window.show();
        EXPECT_EQ(row->title(), displayName(QStringLiteral("Маша Петрова")));
        EXPECT_EQ(row->subtitle(), c.subtitle);
        // No button at all is expected here, which differs from the busy row further down, where
        // the button exists but is disabled. With nothing to press, the case ends early.
        if (c.button.isEmpty()) {
            EXPECT_EQ(row->button(), nullptr);
            continue;
        }
        QAccessibleInterface *button = findAccessible(&window, QAccessible::Button, c.button);
        ASSERT_NE(button, nullptr);
        // The button was found by role and name, so its accessible text is checked along with its
        // action. The wait asks for exactly one run.
        pressAccessible(button);
        ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    }

    // A name is someone else's text: its own controls never reorder what the row shows.
    const QString spoofing = QStringLiteral("Eve\u202Egnp.exe");
    // U+202E makes the text after it run right to left: "gnp.exe" would be drawn as "exe.png", and
    // the whole name would read "Eveexe.png". The title has to come out without that character.
    FindPersonRow hostile({.id = QStringLiteral("u-3"), .displayName = spoofing}, nullptr, false,
                          false, [] {});
    EXPECT_EQ(hostile.title(), displayName(spoofing));
    EXPECT_FALSE(hostile.title().contains(QChar(0x202E)));

    // While the screen is busy the caller gives no action: the button stays but does nothing.
    FindPersonRow busy({.id = QStringLiteral("u-2"), .displayName = QStringLiteral("Ира")}, nullptr,
                       false, false, {});
    ASSERT_NE(busy.button(), nullptr);
    EXPECT_FALSE(busy.button()->isEnabled());
}

TEST(FingerprintDigitsTest, SixGroupsMakeTwoLinesOfThree)
{
    // Groups are rejoined with two blanks however they were separated in the input, so both rows
    // of the table expect the same lines.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {kFingerprint,
         {QStringLiteral("12345  67890  11223"), QStringLiteral("34455  66778  89900")}},
        // A stray blank makes no empty group.
        {QStringLiteral("12345  67890 11223 34455 66778 89900 "),
         {QStringLiteral("12345  67890  11223"), QStringLiteral("34455  66778  89900")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FingerprintDigits::linesOf(c.text), c.lines) << c.text.toStdString();

    FingerprintDigits digits(kFingerprint);
    EXPECT_TRUE(digits.textInteractionFlags() & Qt::TextSelectableByMouse);
    // QFontInfo describes the font really matched, not the one requested, so this also depends on
    // the machine having a fixed-pitch font.
    EXPECT_TRUE(QFontInfo(digits.font()).fixedPitch()) << "every figure takes one width";
    // The accessible name carries the same two lines, joined by a line break.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&digits)->text(QAccessible::Name),
              QStringLiteral("12345  67890  11223\n34455  66778  89900"));
}

TEST(ExplainedLabelTest, TheIconOpensItsExplanationBelowItHighUpAndAboveItLowDown)
{
    QWidget window;
    // With a height of 1000 the lower 40 % starts at y = 600: the label at 100 is well above that
    // and the one at 640 is below it. The middle, 500, is used for the hidden icon at the end.
    window.resize(800, 1000);
    const QString explanation = QStringLiteral(
        "Выключите — собеседники не узнают, что вы прочитали, а вы не увидите их отметок");
    auto *high = new ExplainedLabel(QStringLiteral("Отметки о прочтении"), explanation, &window);
    high->move(24, 100);
    auto *low = new ExplainedLabel(QStringLiteral("Топики списком"),
                                   QStringLiteral("Пояснение ниже"), &window);
    // Its icon's top lies in the lower 40 % of the window.
    low->move(24, 640);
    // No layout manages these two labels, so they must be sized by hand before the positions of
    // their icons mean anything.
    high->adjustSize();
    low->adjustSize();
    window.show();

    EXPECT_EQ(high->infoButton()->accessibleName(), QStringLiteral("Пояснение"));
    pressAccessible(QAccessible::queryAccessibleInterface(high->infoButton()));
    // The guarded pointer turns null once the bubble is destroyed, which is how the closing is
    // observed below.
    QPointer<ExplanationBubble> below = openBubble(&window);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->text(), explanation);
    EXPECT_EQ(below->accessibleName(), QStringLiteral("Закрыть пояснение"));
    const QRect highIcon(high->infoButton()->mapTo(&window, QPoint()), high->infoButton()->size());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 8. An
    // icon covering rows 100 to 123 puts the panel's top at 123 + 1 + 8 = 132. The panel is
    // compared directly with window coordinates, so the bubble's origin has to coincide with the
    // window's.
    EXPECT_EQ(below->panelRect().top(), highIcon.bottom() + 1 + 8);
    kiveta::testing::saveScreenshot(&window, QStringLiteral("explained_label_open"));
    QTest::mouseClick(below, Qt::LeftButton, {}, below->panelRect().center());
    ASSERT_TRUE(waitUntil([&] { return below.isNull(); })) << "a click on the card closes it";

    // The first bubble is known to be gone by now, so the search cannot return it again.
    pressAccessible(QAccessible::queryAccessibleInterface(low->infoButton()));
    QPointer<ExplanationBubble> above = openBubble(&window);
    ASSERT_NE(above, nullptr);
    const QRect lowIcon(low->infoButton()->mapTo(&window, QPoint()), low->infoButton()->size());
    // The same gap mirrored: for an icon top at 640 the panel's last row is 631, since 631 + 1 =
    // 640 - 8.
    EXPECT_EQ(above->panelRect().bottom() + 1, lowIcon.top() - 8);
    // A point near the bubble's own corner, away from the panel, still reaches the bubble.
    QTest::mouseClick(above, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return above.isNull(); })) << "so does one beside it";

    // An icon that is not on screen cannot be measured: the panel opens below the middle.
    low->hide();
    // A hidden icon cannot be pressed, so the bubble is opened by a direct call.
    QPointer<ExplanationBubble> middle =
        showExplanationBubble(low->infoButton(), QStringLiteral("Пояснение"));
    EXPECT_EQ(middle->panelRect().top(), 500 + 8);
    middle->close();
}

TEST(StripCentringTest, TheCurrentItemComesToTheMiddleWithinTheScrollRange)
{
    // The offset is inset + index x step + half an item - half the viewport, held between 0 and
    // the maximum. Item 0 gives 8 + 27 - 200 = -165, which becomes 0; item 19 gives 8 + 1140 + 27
    // - 200 = 975, which becomes 900.
    const StripGeometry strip{.leadingInset = 8, .step = 60, .itemWidth = 54};
    const struct
    {
        int current;
        int viewport;
        int maxOffset;
        int offset;
    } cases[] = {
        {0, 400, 900, 0},    // the first item cannot come further than the start
        {5, 400, 900, 135},  // 8 + 5 x 60 + 27 - 200
        {19, 400, 900, 900}, // nor the last past the end
        {3, 1200, 0, 0},     // a strip that fits does not scroll
        {10, 401, 900, 435}, // an odd viewport rounds its half down
    };
    for (const auto &c : cases)
        EXPECT_EQ(centredStripOffset(strip, c.current, c.viewport, c.maxOffset), c.offset)
            << c.current << " in " << c.viewport;
    // Without the inset the result is 127, eight less than the 135 above, so the inset must come
    // from the geometry passed in.
    EXPECT_EQ(centredStripOffset({.leadingInset = 0, .step = 60, .itemWidth = 54}, 5, 400, 900),
              5 * 60 + 27 - 200);
}

TEST(StripCentringTest, TheViewerStripJumpsToItsFirstPictureAndGlidesToLaterOnes)
{
    QList<QImage> pictures;
    // Twenty items at a step of 60 take about 1200 pixels against a viewport of 400, which leaves
    // both targets below, 555 and 75, inside the scroll range.
    for (int i = 0; i < 20; ++i) {
        QImage picture(60, 40, QImage::Format_RGB32);
        // Steps of 18 end at a hue of 19 x 18 = 342, within the 0 to 359 that fromHsv accepts.
        picture.fill(QColor::fromHsv(i * 18, 160, 200));
        pictures.append(picture);
    }
    ImageViewerThumbnailStrip strip;
    strip.resize(400, ImageViewerThumbnailStrip::bandHeight());
    strip.show();
    strip.setPictures(pictures);
    strip.setCurrentIndex(12, false);
    QScrollBar *bar = strip.horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 8 + 12 * 60 + 27 - 200; }))
        << "set without animation, it jumps on the next frame";
    strip.setCurrentIndex(4);
    // This must directly follow the call: running the event loop in between could let the glide
    // reach 75 before it is checked.
    EXPECT_NE(bar->value(), 8 + 4 * 60 + 27 - 200) << "a later move glides";
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 8 + 4 * 60 + 27 - 200; }));
}

TEST(SheetScrollFrameTest, BuildsItsContentOnceWhenFirstShownWithRoomAboveAndBelow)
{
    int builds = 0;
    SheetScrollFrame frame([&] {
        ++builds;
        auto *content = new QLabel(QStringLiteral("Фото"));
        content->setMinimumHeight(600);
        return content;
    });
    frame.resize(300, 200);
    // Being constructed and resized is not enough to run the builder; the content stays null until
    // the first show.
    EXPECT_EQ(frame.content(), nullptr);
    frame.show();
    frame.hide();
    frame.show();
    EXPECT_EQ(builds, 1);
    ASSERT_NE(frame.content(), nullptr);
    EXPECT_EQ(frame.content()->y(), 8);
    // The body keeps its full 616 pixels although the frame is 200 high, because a resizable
    // scroll widget is not squeezed below its minimum; the rest is reached by scrolling.
    EXPECT_EQ(frame.widget()->height(), 600 + 2 * 8);
    EXPECT_FALSE(frame.horizontalScrollBar()->isVisible());
}

// The shared views in every theme at scale 1 and 2, saved among the test artefacts for a person
// to look at; each control in them has a name.
TEST(SharedViewsSheetTest, EveryViewInEveryThemeAndScale)
{
    // The palette belongs to the whole application, so it is put back at the end for later tests.
    // The check inside the loops is an EXPECT, which carries on after a failure; an ASSERT would
    // return and skip the restoring.
    const QPalette previous = QApplication::palette();
    for (ThemeFamily family : {ThemeFamily::standard, ThemeFamily::nord}) {
        for (bool dark : {false, true}) {
            const AppPalette colours = AppPalette::variant(family, dark);
            // Set before the sheet is built, so the views are created under the palette they are
            // pictured in.
            QApplication::setPalette(colours.toQPalette());
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&sheet);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(8);
            layout->addWidget(new FindPersonRow({.id = QStringLiteral("u-1"),
                                                 .username = QStringLiteral("masha"),
                                                 .displayName = QStringLiteral("Маша Петрова")},
                                                nullptr, false, false, [] {}));
            layout->addWidget(new FindPersonRow(
                {.id = QStringLiteral("u-2"), .displayName = QStringLiteral("Élodie")}, nullptr,
                false, true, [] {}));
            layout->addWidget(new FindPersonRow({.id = QStringLiteral("u-3"),
                                                 .username = QStringLiteral("me"),
                                                 .displayName = QStringLiteral("Я")},
                                                nullptr, true, false, [] {}));
            layout->addWidget(new FingerprintDigits(kFingerprint));
            layout->addWidget(new ExplainedLabel(QStringLiteral("Отметки о прочтении"),
                                                 QStringLiteral("Пояснение")));
            layout->addWidget(new AboutSection(
                QStringLiteral("Сквозное шифрование"),
                QStringLiteral("Сообщения шифруются на устройствах, сервер видит только "
                               "зашифрованные данные.")));
            layout->addWidget(new ArchiveInfoRow(LineIcon::verifiedUser,
                                                 QStringLiteral("Архив включён"), colours.primary));
            layout->addWidget(new ArchiveInfoRow(LineIcon::errorOutline,
                                                 QStringLiteral("Нужен пароль"), colours.error));
            layout->addStretch();
            sheet.resize(460, sheet.sizeHint().height());
            sheet.show();
            // Lets pending show and layout events run before the controls are examined and the
            // pictures taken.
            QCoreApplication::processEvents();
            // Comparing with an empty list makes a failure print the entries found.
            EXPECT_EQ(kiveta::testing::unnamedControls(&sheet), std::vector<std::string>());
            const QString name = QStringLiteral("shared_views_%1_%2")
                                     .arg(memberName(family),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // The scale is cut to a whole number for the file name, giving _x1 and _x2; a scale of
            // 1.5 would also become _x1 and clash. Two families, two brightnesses and two scales
            // make eight pictures.
            for (qreal scale : {1.0, 2.0})
                kiveta::testing::saveScreenshot(
                    &sheet, name + QStringLiteral("_x%1").arg(int(scale)), scale);
        }
    }
    QApplication::setPalette(previous);
}

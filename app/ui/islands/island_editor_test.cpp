/*
 * Checks the island editor at two levels. The state tests call it directly for starting values,
 * trimming, the name limit and emoji answers. The dialog tests start showIslandEditor without
 * waiting for it, drive the open dialog and its emoji menu through accessibility and key events,
 * and only then run the task to its end to read the result. A started task therefore has to be
 * finished by closing the dialog first.
 */
#include "app/ui/islands/island_editor_dialog.h"
#include "app/ui/islands/island_editor_state.h"
#include "app/ui/style/app_palette.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

const QString kPalm = QStringLiteral("🌴");

// The fixed id is enough, as none of these tests compares or looks up an island by it.
Island island(QString title, std::optional<QString> emoji)
{
    Island made;
    made.id = QStringLiteral("i1");
    made.title = std::move(title);
    made.emoji = std::move(emoji);
    return made;
}

// Polls for up to two seconds and gives null when the time runs out. The wait's own result is
// dropped because callers check the pointer.
QDialog *awaitDialog(const QString &name)
{
    QDialog *dialog = nullptr;
    static_cast<void>(
        QTest::qWaitFor([&] { return (dialog = shownDialog(name)) != nullptr; }, 2000));
    return dialog;
}

void press(QWidget *window, QAccessible::Role role, const QString &name)
{
    QAccessibleInterface *control = findAccessible(window, role, name);
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(control) << name.toStdString();
    pressAccessible(control);
}

QString emojiDescription(QDialog *dialog)
{
    QAccessibleInterface *button =
        findAccessible(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    return button ? button->text(QAccessible::Description) : QStringLiteral("<нет кнопки>");
}

} // namespace

TEST(IslandEditorStateTest, StartsFromTheIslandAndNamesItsTitleAndSaveButton)
{
    struct Case
    {
        const char *what;
        std::optional<Island> current;
        std::optional<QString> title;
        QString shownTitle, saveLabel, name;
        std::optional<QString> emoji;
    };
    // The third case sets both an island and a title. The given title wins, the label still
    // follows the island, and the empty emoji text is expected as none.
    const Case cases[] = {
        {"new island", std::nullopt, std::nullopt, QStringLiteral("Новый остров"),
         QStringLiteral("Завести"), QString(), std::nullopt},
        {"island", island(QStringLiteral("Работа"), kPalm), std::nullopt, QStringLiteral("Остров"),
         QStringLiteral("Сохранить"), QStringLiteral("Работа"), kPalm},
        {"chat for yourself", island(QStringLiteral("Заметки"), QString()), QStringLiteral("Чат"),
         QStringLiteral("Чат"), QStringLiteral("Сохранить"), QStringLiteral("Заметки"),
         std::nullopt},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure, since the expectations below are shared by all the
        // cases.
        SCOPED_TRACE(c.what);
        const IslandEditorDialogState state(c.current, c.title);
        EXPECT_EQ(state.title(), c.shownTitle);
        EXPECT_EQ(state.saveLabel(), c.saveLabel);
        EXPECT_EQ(state.name(), c.name);
        EXPECT_EQ(state.emoji(), c.emoji);
    }
}

TEST(IslandEditorStateTest, SavesTheTrimmedNameOnlyWhenItIsNotBlankAndTakesTheMenusAnswer)
{
    // The same state is used down to the last line, so later expectations rest on the name and
    // emoji set earlier.
    IslandEditorDialogState state(island(QStringLiteral("Дом"), kPalm), std::nullopt);
    state.setName(QStringLiteral("   "));
    EXPECT_EQ(state.save(), std::nullopt);
    state.setName(QStringLiteral("  Дача у моря "));
    EXPECT_EQ(state.save(), (IslandEdit{QStringLiteral("Дача у моря"), kPalm}));

    // Each palm takes two UTF-16 units, so 20 of them are 40 units long and still fit. With one
    // more letter the text has 41 units and its cut form 40, so it does not.
    const QString twentyPalms = kPalm.repeated(20);
    EXPECT_TRUE(IslandEditorDialogState::fitsName(twentyPalms)) << "an emoji is one character";
    EXPECT_FALSE(IslandEditorDialogState::fitsName(twentyPalms + QStringLiteral("a")));
    // A stored title of 21 characters is shortened when the editor opens, not refused.
    EXPECT_EQ(IslandEditorDialogState(island(twentyPalms + kPalm, std::nullopt), std::nullopt)
                  .name(),
              twentyPalms);

    state.takeEmojiAnswer(std::nullopt);
    EXPECT_EQ(state.emoji(), kPalm) << "a menu closed without an answer changes nothing";
    state.takeEmojiAnswer(QStringLiteral("🔥"));
    EXPECT_EQ(state.emoji(), QStringLiteral("🔥"));
    // An empty answer clears the emoji, unlike the missing answer above, which kept it.
    state.takeEmojiAnswer(QString());
    EXPECT_EQ(state.emoji(), std::nullopt);
    EXPECT_EQ(state.save(), (IslandEdit{QStringLiteral("Дача у моря"), std::nullopt}));
}

class IslandEditorDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
};

TEST_F(IslandEditorDialogTest, ANewIslandIsMadeFromTheFieldAndTheEmojiPickedInTheMenu)
{
    // The call returns while the dialog is still open, so the test can work with it and collect
    // the result at the end.
    QCoro::Task<std::optional<IslandEdit>> shown = showIslandEditor(&window, std::nullopt);
    QDialog *dialog = awaitDialog(QStringLiteral("Новый остров"));
    ASSERT_TRUE(dialog);
    // No control may lack an accessible name; the helpers below find controls by that name.
    EXPECT_EQ(unnamedControls(dialog), std::vector<std::string>());
    EXPECT_EQ(emojiDescription(dialog), QStringLiteral("Не выбран"));

    press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    QDialog *menu = awaitDialog(QStringLiteral("Смайлик острова"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(unnamedControls(menu), std::vector<std::string>());
    EXPECT_FALSE(findAccessible(menu, QAccessible::Button, QStringLiteral("Без смайлика")))
        << "nothing to clear yet";
    press(menu, QAccessible::Button, kPalm);
    // The menu's answer reaches the button through a coroutine, so it is waited for. The
    // comparison after it shows the actual text if the wait failed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return emojiDescription(dialog) == kPalm; }, 2000));
    EXPECT_EQ(emojiDescription(dialog), kPalm);

    QAccessibleInterface *name =
        findAccessible(dialog, QAccessible::EditableText, QStringLiteral("Название"));
    ASSERT_TRUE(name);
    replaceAccessibleText(name, QStringLiteral("   "));
    press(dialog, QAccessible::Button, QStringLiteral("Завести"));
    // Gives a wrongly accepted name time to close the dialog; checked at once, the expectation
    // could pass too early.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible()) << "a blank name keeps the dialog open";

    replaceAccessibleText(name, QStringLiteral("  Дача "));
    press(dialog, QAccessible::Button, QStringLiteral("Завести"));
    // The spaces around the name are gone: the result is trimmed, while the field held them as
    // typed.
    EXPECT_EQ(runTask(std::move(shown)), (IslandEdit{QStringLiteral("Дача"), kPalm}));
}

TEST_F(IslandEditorDialogTest, RenamingDropsTheEmojiWithTheMenusChoiceAndTheFieldHoldsTwenty)
{
    QCoro::Task<std::optional<IslandEdit>> shown =
        showIslandEditor(&window, island(QStringLiteral("Работа"), kPalm));
    QDialog *dialog = awaitDialog(QStringLiteral("Остров"));
    ASSERT_TRUE(dialog);
    auto *field = dialog->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Работа"));
    // The name field has the focus from the start, so a user can type at once.
    EXPECT_EQ(dialog->focusWidget(), field);

    press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    QDialog *menu = awaitDialog(QStringLiteral("Смайлик острова"));
    ASSERT_TRUE(menu);
    // This entry is offered here because the island already has an emoji; for the new island above
    // it was absent.
    press(menu, QAccessible::Button, QStringLiteral("Без смайлика"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return emojiDescription(dialog) == QStringLiteral("Не выбран"); }, 2000));
    EXPECT_EQ(emojiDescription(dialog), QStringLiteral("Не выбран"));

    // With everything selected, the first key replaces the old name, so the count starts from
    // zero.
    field->selectAll();
    // Key clicks take Latin letters only.
    QTest::keyClicks(field, QStringLiteral("Weekend trips and hikes"));
    // 23 characters were typed. The field took the first 20 and refused the last three one by one.
    EXPECT_EQ(field->text(), QStringLiteral("Weekend trips and hi"));
    // Return in the field saves without the button being pressed.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(shown)),
              (IslandEdit{QStringLiteral("Weekend trips and hi"), std::nullopt}));
}

TEST_F(IslandEditorDialogTest, EscapeAndCancelCloseWithoutAResultAndAClosedMenuChangesNothing)
{
    // Both ways of closing go through the same steps, each with a new dialog and a new task.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Отмена");
        QCoro::Task<std::optional<IslandEdit>> shown =
            showIslandEditor(&window, island(QStringLiteral("Работа"), kPalm));
        QDialog *dialog = awaitDialog(QStringLiteral("Остров"));
        ASSERT_TRUE(dialog);
        press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
        QDialog *menu = awaitDialog(QStringLiteral("Смайлик острова"));
        ASSERT_TRUE(menu);
        // Sent to the menu, so only the menu closes and the editor stays open behind it.
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !shownDialog(QStringLiteral("Смайлик острова")); }, 2000));
        // Lets the coroutine that waits for the menu go on, so a wrong change of the emoji would
        // be visible below.
        QTest::qWait(20);
        EXPECT_EQ(emojiDescription(dialog), kPalm);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            press(dialog, QAccessible::Button, QStringLiteral("Отмена"));
        // Neither way of closing may return the island's values, even though name and emoji are
        // still filled in.
        EXPECT_EQ(runTask(std::move(shown)), std::nullopt);
    }
}

// For a person to look at: the editor and its emoji menu in both brightnesses at both scales.
TEST_F(IslandEditorDialogTest, Screenshots)
{
    // The application palette is shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const QPalette previous = QApplication::palette();
    for (const bool dark : {false, true}) {
        // Has to come before the dialog is opened: the editor builds the field's style sheet from
        // the palette once, in its constructor.
        QApplication::setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        // The emoji also picks the mode: without one a new island is shown, with one an existing
        // island is edited.
        for (const std::optional<QString> &emoji : {std::optional<QString>(), std::optional(kPalm)}) {
            QCoro::Task<std::optional<IslandEdit>> shown = showIslandEditor(
                &window, emoji ? std::optional(island(QStringLiteral("Работа"), emoji))
                               : std::nullopt);
            QDialog *dialog = awaitDialog(emoji ? QStringLiteral("Остров")
                                                : QStringLiteral("Новый остров"));
            ASSERT_TRUE(dialog);
            // The parts make up the file name: a light, new editor at ratio 1 is saved as
            // island_editor_light_new_x1.
            const QString suffix = QString(dark ? "_dark" : "_light") + (emoji ? "_edit" : "_new");
            for (const qreal ratio : {1.0, 2.0})
                saveScreenshot(dialog, QStringLiteral("island_editor%1_x%2").arg(suffix).arg(ratio),
                               ratio);
            // The menu is taken once per brightness, from the island that has an emoji.
            if (emoji) {
                press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
                QDialog *menu = awaitDialog(QStringLiteral("Смайлик острова"));
                ASSERT_TRUE(menu);
                for (const qreal ratio : {1.0, 2.0})
                    saveScreenshot(menu,
                                   QStringLiteral("island_emoji_menu%1_x%2").arg(suffix).arg(ratio),
                                   ratio);
                // The menu is closed first and given a moment, so the editor's wait for it has
                // ended before the editor itself closes.
                menu->reject();
                QTest::qWait(20);
            }
            dialog->reject();
            // The result is of no interest, but the task has to finish before the next round opens
            // another dialog.
            runTask(std::move(shown));
        }
    }
    QApplication::setPalette(previous);
}

/*
 * Checks topic editing at two levels: first the rules of TopicEditState alone, then the dialog,
 * driven through the accessibility tree and key events. A dialog test keeps the task from
 * showTopicEditDialog, finds the window by its title, acts on it, and then passes the task to
 * runTask for the saved result or none. Controls are found by role and accessible name, so a
 * renamed label fails the tests. The last test saves pictures and compares nothing.
 */
#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topic_edit_dialog.h"
#include "app/ui/topics/topic_edit_state.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// One character to the user, but two UTF-16 units in a QString and four bytes of UTF-8, so the
// three ways of measuring a name give different numbers.
const QString kFire = QStringLiteral("🔥");
const QString kLetter = QStringLiteral("ж"); // two bytes of UTF-8

TopicRecord topic(QString title, std::optional<QString> emoji)
{
    TopicRecord made;
    made.id = QStringLiteral("t1");
    made.title = std::move(title);
    made.emoji = std::move(emoji);
    return made;
}

// ASSERT_TRUE returns from this helper alone: a missing control is recorded as a failure, and the
// calling test goes on to its next line.
void press(QWidget *window, QAccessible::Role role, const QString &name)
{
    QAccessibleInterface *control = findAccessible(window, role, name);
    ASSERT_TRUE(control) << name.toStdString();
    pressAccessible(control);
}

// A missing button gives a text that matches no expected value. The helper returns a value, so it
// cannot use ASSERT, and it is also polled inside qWaitFor.
QString emojiDescription(QDialog *dialog)
{
    QAccessibleInterface *button =
        findAccessible(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    return button ? button->text(QAccessible::Description) : QStringLiteral("<нет кнопки>");
}

// Types one character as a keyboard does (key clicks take Latin letters only).
void typeCharacter(QWidget *field, const QString &text)
{
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The line edit inserts the event's text, not its key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
}

} // namespace

TEST(TopicEditStateTest, TheFieldTakesEightyCharactersAndSavingHoldsTheNameToItsBytes)
{
    const QString eighty = kLetter.repeated(80);
    // 71 characters fit the field's 80, yet 60 × 2 + 11 × 4 = 164 bytes exceed the 160 a saved
    // name may have, so this name passes the field and fails the save.
    const QString sixtyAndEmoji = kLetter.repeated(60) + kFire.repeated(11); // 164 bytes
    const struct
    {
        const char *what;
        QString name;
        bool fieldTakes;
        std::optional<QString> saved;
        bool tooLong;
    } cases[] = {
        {"80 Cyrillic letters are 160 bytes", eighty, true, eighty, false},
        {"an 81st letter", eighty + kLetter, false, std::nullopt, true},
        {"71 characters over 160 bytes", sixtyAndEmoji, true, std::nullopt, true},
        {"spaces only", QStringLiteral("    "), true, std::nullopt, false},
        {"trimmed", QStringLiteral("  Планы на май "), true, QStringLiteral("Планы на май"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TopicEditState::fieldTakes(QString(), c.name), c.fieldTakes);
        TopicEditState state(std::nullopt);
        // setName does not apply the field's limit, so the 81-letter name reaches save and is
        // refused there for its 162 bytes.
        state.setName(c.name);
        const std::optional<TopicEditResult> result = state.save();
        EXPECT_EQ(result ? std::optional(result->title) : std::nullopt, c.saved);
        EXPECT_EQ(state.tooLong(), c.tooLong);
        if (c.tooLong) {
            // The new text is longer still, but setName does not measure it; the mark can return
            // only with another save.
            state.setName(c.name + QStringLiteral("ы"));
            EXPECT_FALSE(state.tooLong()) << "any change of the text takes the mark away";
        }
    }
    // From 160 characters down to 159 is still far over 80, but no longer than before.
    EXPECT_TRUE(TopicEditState::fieldTakes(eighty + eighty, eighty + kLetter.repeated(79)))
        << "a longer title from elsewhere can still be shortened";
}

TEST(TopicEditStateTest, StartsFromTheTopicAndTakesThePickersAnswer)
{
    TopicEditState fresh(std::nullopt);
    EXPECT_EQ(fresh.title(), QStringLiteral("Новый топик"));
    EXPECT_EQ(fresh.saveLabel(), QStringLiteral("Завести"));
    EXPECT_EQ(fresh.name(), QString());
    EXPECT_EQ(fresh.emoji(), std::nullopt);

    TopicEditState edited(topic(QStringLiteral("Поездка"), kFire));
    EXPECT_EQ(edited.title(), QStringLiteral("Топик"));
    EXPECT_EQ(edited.saveLabel(), QStringLiteral("Сохранить"));
    EXPECT_EQ(edited.name(), QStringLiteral("Поездка"));
    edited.takeEmojiAnswer(std::nullopt);
    EXPECT_EQ(edited.emoji(), kFire) << "a picker closed without a value changes nothing";
    // An empty answer is stored as no emoji, not as an empty text, so the result below compares
    // equal to nullopt.
    edited.takeEmojiAnswer(QString());
    EXPECT_EQ(edited.save(), (TopicEditResult{QStringLiteral("Поездка"), std::nullopt}));
}

// The window is a member, so it outlives the dialog tasks that are local to a test body.
class TopicEditDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
};

TEST_F(TopicEditDialogTest, ANameOverItsBytesShowsTheErrorUntilTheNextKeystroke)
{
    QCoro::Task<std::optional<TopicEditResult>> shown = showTopicEditDialog(&window, std::nullopt);
    QDialog *dialog = shownDialog(QStringLiteral("Новый топик"), std::chrono::seconds(2));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(unnamedControls(dialog), std::vector<std::string>());
    auto *field = dialog->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(dialog->focusWidget(), field);
    QAccessibleInterface *name =
        findAccessible(dialog, QAccessible::EditableText, QStringLiteral("Название"));
    ASSERT_TRUE(name);

    replaceAccessibleText(name, QStringLiteral("   "));
    press(dialog, QAccessible::Button, QStringLiteral("Завести"));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // dialog that wrongly closes the time to do so.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible()) << "spaces only are not saved";
    EXPECT_EQ(name->text(QAccessible::Description), QString()) << "and show no error";

    field->setText(kLetter.repeated(60) + kFire.repeated(11));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->text(QAccessible::Description), QStringLiteral("Слишком длинное название"));

    typeCharacter(field, kLetter);
    // QString::size counts UTF-16 units: 60 letters, 11 emoji of two units each and the new letter
    // make 83. For the user that is 72 characters, so the field takes the keystroke.
    EXPECT_EQ(field->text().size(), 60 + 11 * 2 + 1);
    EXPECT_EQ(name->text(QAccessible::Description), QString()) << "one keystroke hides the error";

    field->setText(kLetter.repeated(80));
    typeCharacter(field, kLetter);
    EXPECT_EQ(field->text(), kLetter.repeated(80)) << "the field takes no 81st character";

    // 80 letters are exactly 160 bytes, and the limit itself is allowed, so this save closes the
    // dialog.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(shown)), (TopicEditResult{kLetter.repeated(80), std::nullopt}));
}

TEST_F(TopicEditDialogTest, ThePickerSetsOrClearsTheEmojiAndADismissedOneKeepsIt)
{
    QCoro::Task<std::optional<TopicEditResult>> shown =
        showTopicEditDialog(&window, topic(QStringLiteral("Поездка"), kFire));
    QDialog *dialog = shownDialog(QStringLiteral("Топик"), std::chrono::seconds(2));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(emojiDescription(dialog), kFire);

    press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    QDialog *picker = shownDialog(QStringLiteral("Смайлик топика"), std::chrono::seconds(2));
    ASSERT_TRUE(picker);
    EXPECT_EQ(unnamedControls(picker), std::vector<std::string>());
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("Смайлик топика")); }, 2000));
    // The expected emoji is the one already there, so it cannot be waited for; the pause lets a
    // wrong answer arrive first.
    QTest::qWait(20);
    EXPECT_EQ(emojiDescription(dialog), kFire) << "a dismissed picker keeps the emoji";

    press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    picker = shownDialog(QStringLiteral("Смайлик топика"), std::chrono::seconds(2));
    ASSERT_TRUE(picker);
    press(picker, QAccessible::Button, QStringLiteral("Без смайлика"));
    // The picker's answer may reach the tile after the press returns, so the description is
    // polled. This text stands for no emoji.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return emojiDescription(dialog) == QStringLiteral("Не выбран"); }, 2000));

    press(dialog, QAccessible::Button, QStringLiteral("Смайлик"));
    picker = shownDialog(QStringLiteral("Смайлик топика"), std::chrono::seconds(2));
    ASSERT_TRUE(picker);
    // The emoji was cleared in the step before, so the picker has no clear button this time.
    EXPECT_FALSE(findAccessible(picker, QAccessible::Button, QStringLiteral("Без смайлика")))
        << "nothing to clear";
    press(picker, QAccessible::Button, QStringLiteral("🌴"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return emojiDescription(dialog) == "🌴"; }, 2000));

    press(dialog, QAccessible::Button, QStringLiteral("Сохранить"));
    EXPECT_EQ(runTask(std::move(shown)),
              (TopicEditResult{QStringLiteral("Поездка"), QStringLiteral("🌴")}));

    // Both ways out must give no result rather than the unchanged topic.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Отмена");
        QCoro::Task<std::optional<TopicEditResult>> again =
            showTopicEditDialog(&window, topic(QStringLiteral("Поездка"), kFire));
        dialog = shownDialog(QStringLiteral("Топик"), std::chrono::seconds(2));
        ASSERT_TRUE(dialog);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            press(dialog, QAccessible::Button, QStringLiteral("Отмена"));
        EXPECT_EQ(runTask(std::move(again)), std::nullopt);
    }
}

// For a person to look at: the dialog new and edited, with the error, in both brightnesses at
// both scales.
TEST_F(TopicEditDialogTest, Screenshots)
{
    // The palette belongs to the whole application, so the old one is kept here and set again
    // after the loops.
    const QPalette previous = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        for (const bool edit : {false, true}) {
            QCoro::Task<std::optional<TopicEditResult>> shown = showTopicEditDialog(
                &window, edit ? std::optional(topic(QStringLiteral("Поездка на море"), kFire))
                              : std::nullopt);
            QDialog *dialog = shownDialog(
                edit ? QStringLiteral("Топик") : QStringLiteral("Новый топик"), std::chrono::seconds(2));
            ASSERT_TRUE(dialog);
            if (edit) {
                auto *field = dialog->findChild<QLineEdit *>();
                field->setText(kLetter.repeated(60) + kFire.repeated(11));
                QTest::keyClick(field, Qt::Key_Return);
                QTest::qWait(20);
            }
            const QString suffix =
                QString(dark ? "_dark" : "_light") + (edit ? "_too_long" : "_new");
            // Two brightnesses, two states and two ratios give eight pictures, such as
            // topic_dialog_light_new_x1.
            for (const qreal ratio : {1.0, 2.0})
                saveScreenshot(dialog, QStringLiteral("topic_dialog%1_x%2").arg(suffix).arg(ratio),
                               ratio);
            // Rejecting ends the dialog, and running the task to its end lets it finish before the
            // next dialog opens. The result is dropped.
            dialog->reject();
            runTask(std::move(shown));
        }
    }
    QApplication::setPalette(previous);
}

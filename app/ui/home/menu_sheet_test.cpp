// The chat list's menus as a person and an assistive tool use them: the keys move between the
// entries that can be chosen and choose one, Escape closes without a choice, every entry reads
// its label, subtitle and state; and screenshots of the menus and a question for a person to
// look at.

#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/home/chat_list_prompts.h"
#include "app/ui/home/menu_sheet.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/menu_row.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

MemberRecord member(const QString &device, const QString &user)
{
    MemberRecord m;
    m.deviceId = device;
    m.userId = user;
    return m;
}

// With soloChats at 1 this is the last chat of its kind, and the tests below rely on that for a
// disabled "Удалить чат" entry with a subtitle that gives the reason.
ChatMenuInput lastSoloChat()
{
    ChatMenuInput input;
    input.chat.id = QStringLiteral("n1");
    input.chat.isSolo = true;
    input.title = QStringLiteral("Заметки");
    input.soloEmoji = QStringLiteral("📝");
    input.online = true;
    input.soloChats = 1;
    return input;
}

// Used for the screenshots only. It sets the members, pin and island title that the solo input
// leaves at their defaults.
ChatMenuInput groupChat()
{
    ChatMenuInput input;
    input.chat.id = QStringLiteral("g1");
    input.chat.members = {member(QStringLiteral("d1"), QStringLiteral("u1")),
                          member(QStringLiteral("d2"), QStringLiteral("u2")),
                          member(QStringLiteral("d3"), QStringLiteral("u3"))};
    input.title = QStringLiteral("Поход на Эльбрус летом, все вместе");
    input.pinned = true;
    input.online = true;
    input.islandTitle = QStringLiteral("Путешествия");
    return input;
}

// Null both when nothing has focus and when the focused widget is not a menu row, so callers can
// poll it until the sheet has taken focus.
MenuRow *focusedRow()
{
    return qobject_cast<MenuRow *>(QApplication::focusWidget());
}

class MenuSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
        // A failed assertion here makes the framework skip the test body, so no sheet is opened
        // over a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
};

TEST_F(MenuSheetTest, KeysMoveBetweenEnabledEntriesChooseOneAndEscapeCloses)
{
    const MenuSheetModel menu = chatMenu(lastSoloChat());
    // Both runs take the same path through the menu and differ in the last key alone, so the
    // different results come from Return and Escape.
    for (const bool escape : {false, true}) {
        // The coroutine starts at once and suspends while the dialog is open. The task is kept so
        // that the test can press keys first and collect the result with runTask afterwards.
        QCoro::Task<std::optional<int>> shown =
            showMenuSheet(menu, &window, QStringLiteral("Заметки"));
        QDialog *dialog = shownDialog(QStringLiteral("Заметки"), 2s);
        ASSERT_TRUE(dialog);
        // Focus may arrive only after the dialog has been shown and activated, and the key presses
        // below need a focused row as their target.
        ASSERT_TRUE(QTest::qWaitFor([] { return focusedRow() != nullptr; }, 2000));
        EXPECT_EQ(focusedRow()->accessibleName(), QStringLiteral("Переименовать"));
        // The disabled "Удалить чат" is passed over both ways.
        QTest::keyClick(focusedRow(), Qt::Key_Down);
        EXPECT_EQ(focusedRow()->accessibleName(), QStringLiteral("Отключить уведомления"));
        // "Переименовать" has index 0 and "Отключить уведомления" index 1. Down from 1 passes the
        // disabled entry and wraps to 0; Up from 0 wraps the other way and lands on 1 again.
        QTest::keyClick(focusedRow(), Qt::Key_Down);
        EXPECT_EQ(focusedRow()->accessibleName(), QStringLiteral("Переименовать"));
        QTest::keyClick(focusedRow(), Qt::Key_Up);
        EXPECT_EQ(focusedRow()->accessibleName(), QStringLiteral("Отключить уведомления"));
        QTest::keyClick(focusedRow(), escape ? Qt::Key_Escape : Qt::Key_Return);
        // Return on the second entry gives index 1, while Escape gives no value at all.
        EXPECT_EQ(runTask(std::move(shown)), escape ? std::nullopt : std::optional<int>(1));
    }
}

TEST_F(MenuSheetTest, EveryEntryReadsItsLabelSubtitleAndStateAndPressesAsAnAssistiveToolDoes)
{
    QCoro::Task<std::optional<int>> shown =
        showMenuSheet(chatMenu(lastSoloChat()), &window, QStringLiteral("Заметки"));
    QDialog *dialog = shownDialog(QStringLiteral("Заметки"), 2s);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(unnamedControls(dialog).empty());
    QAccessibleInterface *remove =
        findAccessible(dialog, QAccessible::MenuItem, QStringLiteral("Удалить чат"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(QAccessible::Description),
              QStringLiteral("Последний чат острова не удалить"));
    EXPECT_TRUE(remove->state().disabled);
    pressAccessible(remove);
    // Events are processed for a moment before the check, so a close that was merely queued by the
    // press would show up as well.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible()) << "a disabled entry chooses nothing";
    pressAccessible(findAccessible(dialog, QAccessible::MenuItem, QStringLiteral("Переименовать")));
    // The first entry answers with index 0, which must stay distinct from the empty result of a
    // dismissed sheet.
    EXPECT_EQ(runTask(std::move(shown)), 0);

    IslandLayout layout;
    layout.islands = {Island{QStringLiteral("i1"), QStringLiteral("Работа"), std::nullopt, false, false},
                      Island{QStringLiteral("i2"), QStringLiteral("Дом"), QStringLiteral("🏠"), false, false}};
    // The second argument names the island that the picker has to show as checked; "i2" is "Дом",
    // so "Работа" must read as unchecked.
    QCoro::Task<std::optional<int>> picked =
        showMenuSheet(islandPicker(layout, QStringLiteral("i2")), &window, QStringLiteral("На остров"));
    QDialog *picker = shownDialog(QStringLiteral("На остров"), 2s);
    ASSERT_TRUE(picker);
    QAccessibleInterface *home = findAccessible(picker, QAccessible::MenuItem, QStringLiteral("Дом"));
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->state().checked);
    EXPECT_FALSE(findAccessible(picker, QAccessible::MenuItem, QStringLiteral("Работа"))->state().checked);
    // Rejecting the dialog closes it without an answer. Running the task afterwards lets the
    // coroutine finish before the test ends.
    picker->reject();
    EXPECT_EQ(runTask(std::move(picked)), std::nullopt);
}

// For a person to look at: the menus and a question in both brightnesses at both scales.
TEST_F(MenuSheetTest, Screenshots)
{
    IslandLayout layout;
    layout.islands = {Island{QStringLiteral("i1"), QStringLiteral("Работа"), std::nullopt, false, false},
                      Island{QStringLiteral("i2"), QStringLiteral("Путешествия"), QStringLiteral("🏝"), false, false}};
    const Island work = layout.islands[0];
    const IslandMenu chats{{QStringLiteral("a"), QStringLiteral("b")}, false};
    struct Shot
    {
        QString name;
        MenuSheetModel menu;
    };
    const QList<Shot> shots = {
        {QStringLiteral("chat_menu_group"), chatMenu(groupChat())},
        {QStringLiteral("chat_menu_solo_last"), chatMenu(lastSoloChat())},
        {QStringLiteral("island_menu"), islandMenu(work, chats)},
        {QStringLiteral("island_picker"), islandPicker(layout, QStringLiteral("i2"))},
    };
    // The palette belongs to the whole application, so the previous one is kept and put back after
    // both passes; otherwise the dark variant would carry over into later tests.
    const QPalette previous = QApplication::palette();
    for (const bool dark : {false, true}) {
        // Set before a sheet is built, because MenuSheet takes its warning colour in the
        // constructor and a later change would not reach those rows.
        QApplication::setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        for (const Shot &shot : shots) {
            // The shot's name is also the dialog's title, by which shownDialog finds it, and the
            // start of the picture's file name, as in "island_menu_dark_x2".
            QCoro::Task<std::optional<int>> shown = showMenuSheet(shot.menu, &window, shot.name);
            QDialog *dialog = shownDialog(shot.name, 2s);
            ASSERT_TRUE(dialog);
            // Gives the dialog a short time to settle its layout and focus before it is captured.
            QTest::qWait(20);
            // The same open dialog is captured at both ratios, so four menus in two palettes give
            // 16 pictures.
            for (const qreal ratio : {1.0, 2.0})
                saveScreenshot(dialog, shot.name + suffix + QStringLiteral("_x%1").arg(ratio), ratio);
            dialog->reject();
            // The result is dropped, but the task has to finish before the next shot opens its own
            // dialog over the same window.
            runTask(std::move(shown));
        }
        const HomeChatPrompts prompts = homeChatPromptsOver(&window, [layout] { return layout; });
        GroupRecord group;
        QCoro::Task<bool> asked = prompts.list.confirmLeaveChat(group, QStringLiteral("Поход"), false);
        // Here the title is the question's own text and not a name passed in by the test, so a
        // change of that wording makes this lookup fail.
        QDialog *question = shownDialog(QStringLiteral("Выйти из группы?"), 2s);
        ASSERT_TRUE(question);
        EXPECT_TRUE(unnamedControls(question).empty());
        for (const qreal ratio : {1.0, 2.0})
            saveScreenshot(question, QStringLiteral("leave_group_question") + suffix +
                                         QStringLiteral("_x%1").arg(ratio),
                           ratio);
        // Enter answers the focused "Отмена": nothing is left by accident.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                // The cast gives null while focus is elsewhere or absent, and the wait goes on.
                // Pressing Return before "Отмена" has focus could reach another widget.
                auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
                return button && button->text() == QStringLiteral("Отмена");
            },
            2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The cancelled question must answer false, and collecting the answer also ends the task
        // before the next palette pass.
        EXPECT_FALSE(runTask(std::move(asked)));
    }
    QApplication::setPalette(previous);
}

} // namespace

/*
 * Opens the real dialog once per answer, presses the button through the accessibility tree and
 * compares what the task returns.
 */
#include "app/ui/home/ask_logout_choice.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

} // namespace

TEST(AskLogoutChoiceTest, EachButtonOverTheAccessibilityInterfaceGivesItsAnswerAndCancelGivesNone)
{
    struct Case
    {
        QString button;
        std::optional<LogoutChoice> answer;
    };
    const Case cases[] = {
        {QStringLiteral("Выйти"), LogoutChoice::keepData},
        {QStringLiteral("Выйти и стереть"), LogoutChoice::wipeData},
        {QStringLiteral("Отмена"), std::nullopt},
    };
    QWidget window;
    window.resize(640, 480);
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // A QCoro task starts running at the call, so the dialog can be looked up before anything
        // waits for the task.
        QCoro::Task<std::optional<LogoutChoice>> asked = askLogoutChoice(&window);
        QDialog *dialog = shownDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(unnamedControls(dialog), std::vector<std::string>());
        QAccessibleInterface *button = findAccessible(dialog, QAccessible::Button, c.button);
        ASSERT_TRUE(button);
        // Pressed before runTask, since the task finishes only once the dialog has an answer.
        pressAccessible(button);
        EXPECT_EQ(runTask(std::move(asked)), c.answer);
    }
}

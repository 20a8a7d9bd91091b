/*
 * Opens the notice over a small window and answers it as a user would, finding the buttons by
 * their accessible names. Each row ends the dialog in one way and compares what the awaited task
 * returns.
 */
#include "app/ui/home/ask_archive_notice.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

} // namespace

TEST(AskArchiveNoticeTest, EachButtonGivesItsChoiceAndClosingGivesNone)
{
    struct Case
    {
        QString button; // empty: the dialog is closed
        std::optional<ArchiveNoticeChoice> answer;
    };
    const Case cases[] = {
        {QStringLiteral("Не сохранять"), ArchiveNoticeChoice::turnOff},
        {QStringLiteral("Понятно"), ArchiveNoticeChoice::keep},
        {QString(), std::nullopt},
    };
    QWidget window;
    window.resize(640, 480);
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // A QCoro task starts running when it is called, so the dialog is already open before
        // anything awaits the result.
        QCoro::Task<std::optional<ArchiveNoticeChoice>> asked = askArchiveNotice(&window);
        QDialog *dialog = shownDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->accessibleName(), QStringLiteral("Сообщения сохраняются"));
        // An empty list means that no control in the dialog lacks an accessible name.
        EXPECT_EQ(unnamedControls(dialog), std::vector<std::string>());
        if (c.button.isEmpty()) {
            dialog->reject();
        } else {
            QAccessibleInterface *button = findAccessible(dialog, QAccessible::Button, c.button);
            ASSERT_TRUE(button);
            pressAccessible(button);
        }
        // Awaited after the dialog is answered; waiting earlier would block with nobody left to
        // press a button.
        EXPECT_EQ(runTask(std::move(asked)), c.answer);
    }
}

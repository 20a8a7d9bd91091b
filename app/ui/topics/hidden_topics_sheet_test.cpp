/*
 * Checks that a sheet of hidden topics asks to restore a topic both from the row and from the
 * button in it, and saves pictures of the sheet in light and dark. Both tests build the sheet from
 * the same two records. The first finds its controls through the accessibility tree and compares
 * the record carried by the signal with the one that was pressed.
 */
#include "app/ui/style/app_palette.h"
#include "app/ui/topics/hidden_topics_sheet.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/screenshot.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

TopicRecord hidden(QString id, QString title, std::optional<QString> emoji = {})
{
    TopicRecord made;
    made.id = std::move(id);
    made.title = std::move(title);
    made.emoji = std::move(emoji);
    made.hidden = true;
    return made;
}

const QList<TopicRecord> kHidden = {
    hidden(QStringLiteral("h1"), QStringLiteral("Старые планы")),
    hidden(QStringLiteral("h2"), QStringLiteral("Подарок на день рождения"), QStringLiteral("🎁")),
};

} // namespace

TEST(HiddenTopicsSheetTest, TheRowAndItsButtonBothRestoreTheirTopic)
{
    HiddenTopicsSheet sheet(kHidden);
    sheet.resize(400, sheet.sizeHint().height());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(unnamedControls(&sheet), std::vector<std::string>());
    QSignalSpy restore(&sheet, &HiddenTopicsSheet::restoreRequested);

    pressAccessible(findAccessible(&sheet, QAccessible::Button, QStringLiteral("Старые планы")));
    // The wait counts a signal that arrives after it starts, so the press has to take effect
    // through the event loop, not inside pressAccessible().
    ASSERT_TRUE(restore.wait(1000));
    EXPECT_EQ(restore[0][0].value<TopicRecord>(), kHidden[0]);

    // The search goes by name and description together: the name is the button's action, and the
    // description holds the title that tells one row's button from another's. With no match the
    // pointer stays null and the assertion below stops the test.
    QAccessibleInterface *second = nullptr;
    for (QAccessibleInterface *control : shownAccessibles(&sheet))
        if (control->text(QAccessible::Name) == QStringLiteral("Вернуть") &&
            control->text(QAccessible::Description) == kHidden[1].title)
            second = control;
    ASSERT_TRUE(second);
    pressAccessible(second);
    ASSERT_TRUE(restore.wait(1000));
    // The spy keeps the first signal, so the second press is at index 1. A size of exactly 2 also
    // shows that neither press asked twice.
    ASSERT_EQ(restore.size(), 2);
    EXPECT_EQ(restore[1][0].value<TopicRecord>(), kHidden[1]);
}

// For a person to look at.
TEST(HiddenTopicsSheetTest, Screenshots)
{
    // The palette belongs to the whole application, so it is put back at the end for tests that
    // run later in the same process.
    const QPalette previous = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        HiddenTopicsSheet sheet(kHidden);
        sheet.resize(400, 100);
        sheet.resize(400, sheet.sizeHint().height());
        sheet.show();
        for (const qreal ratio : {1.0, 2.0})
            saveScreenshot(
                &sheet,
                QStringLiteral("hidden_topics%1_x%2").arg(dark ? "_dark" : "_light").arg(ratio),
                ratio);
    }
    QApplication::setPalette(previous);
}

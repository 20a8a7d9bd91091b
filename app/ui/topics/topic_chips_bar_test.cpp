/*
 * Tests the chips bar through its chips, its signals and its accessible text, with one fixed set
 * of rows. The first test covers labels, badges, selection and the keyboard, the second the ways
 * to ask for an edit, and the last saves pictures in light and dark. The bar puts "Всё" first, so
 * the chip at index n + 1 belongs to kRows[n].
 */
#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topic_chip.h"
#include "app/ui/topics/topic_chips_bar.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/screenshot.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

TopicWithCounts row(QString id, QString title, int unread, std::optional<QString> emoji = {},
                    bool closed = false)
{
    TopicWithCounts made;
    made.topic.id = std::move(id);
    made.topic.title = std::move(title);
    made.topic.emoji = std::move(emoji);
    made.topic.closed = closed;
    made.unread = unread;
    return made;
}

// Covers the cases that differ: the general topic with an empty id and nothing unread, an emoji
// with the highest count shown in full, and a closed topic one above it.
const QList<TopicWithCounts> kRows = {
    row(QString(), QStringLiteral("Общее"), 0),
    row(QStringLiteral("a"), QStringLiteral("Поездка"), 99, QStringLiteral("🏕️")),
    row(QStringLiteral("b"), QStringLiteral("Архив счетов"), 100, std::nullopt, true),
};

// sendEvent() delivers at once, so the signal has been emitted by the time this returns.
void secondaryClick(QWidget *widget)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
}

// Waits 150 ms past the hold interval, so the timer has run out before the release. qWait() runs
// the event loop, without which the timer could not fire.
void pressAndHold(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

TEST(TopicChipsBarTest, ChipsShowTheSelectionAndBadgesCappedAtNinetyNine)
{
    EXPECT_EQ(chipBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(chipBadgeText(100), QStringLiteral("99+"));

    TopicChipsBar bar;
    bar.resize(600, bar.sizeHint().height());
    bar.setTopics(kRows, QStringLiteral("a"));
    bar.show();
    const QList<TopicChip *> &chips = bar.chips();
    // Three rows and "Всё".
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(unnamedControls(&bar), std::vector<std::string>());
    const struct
    {
        const char *label;
        bool selected;
        const char *badge;
    } expected[] = {{"Всё", false, ""},
                    {"Общее", false, ""},
                    {"Поездка", true, "99"},
                    {"Архив счетов", false, "99+"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chips[i]->accessibleName(), QString::fromUtf8(expected[i].label));
        EXPECT_EQ(chips[i]->selected(), expected[i].selected);
        EXPECT_EQ(chips[i]->badgeText(), QString::fromUtf8(expected[i].badge));
    }
    // The description keeps the exact count that the badge shortens to "99+".
    EXPECT_EQ(chips[3]->accessibleDescription(), QStringLiteral("закрыт, непрочитанных: 100"));

    QSignalSpy topic(&bar, &TopicChipsBar::topicSelected);
    QSignalSpy all(&bar, &TopicChipsBar::allSelected);
    pressAccessible(findAccessible(&bar, QAccessible::Button, QStringLiteral("Общее")));
    ASSERT_TRUE(topic.wait(1000));
    // The general topic is reported by its empty id through topicSelected, which differs from
    // allSelected for the whole chat.
    EXPECT_EQ(topic[0][0].toString(), QString());
    EXPECT_TRUE(chips[2]->selected()) << "the owner moves the selection, not the click";
    chips[0]->setFocus();
    QTest::keyClick(chips[0], Qt::Key_Return);
    // No wait is needed: the key event is handled, and the click emitted, inside keyClick().
    EXPECT_EQ(all.size(), 1);

    bar.setTopics(kRows, std::nullopt);
    EXPECT_EQ(bar.chips(), chips) << "chips are kept, so their selection animates";
    EXPECT_TRUE(chips[0]->selected());
    // "Всё" has no row, so the selection is the one note it can have.
    EXPECT_EQ(chips[0]->accessibleDescription(), QStringLiteral("выбран"));
    EXPECT_FALSE(chips[2]->selected());
    QTest::keyClick(chips[0], Qt::Key_Right);
    EXPECT_TRUE(chips[1]->hasFocus());
}

TEST(TopicChipsBarTest, HoldingOrTheSecondaryClickEditsATopicButNeverTheGeneralOne)
{
    TopicChipsBar bar;
    bar.resize(600, bar.sizeHint().height());
    bar.setTopics(kRows, std::nullopt);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy edit(&bar, &TopicChipsBar::editRequested);
    QSignalSpy selected(&bar, &TopicChipsBar::topicSelected);

    // The chip at index 1 is the general topic. Its chip still emits holdRequested, and the bar
    // drops it, so neither way may lead to an edit.
    secondaryClick(bar.chips()[1]);
    pressAndHold(bar.chips()[1]);
    EXPECT_TRUE(edit.isEmpty());

    // Each way is tried on a different topic, so the two records below also show which gesture
    // produced which signal.
    secondaryClick(bar.chips()[2]);
    pressAndHold(bar.chips()[3]);
    ASSERT_EQ(edit.size(), 2);
    EXPECT_EQ(edit[0][0].value<TopicRecord>(), kRows[1].topic);
    EXPECT_EQ(edit[1][0].value<TopicRecord>(), kRows[2].topic);
    // The release that ends a hold must not reach the button, or the topic would be selected as
    // well as edited.
    EXPECT_TRUE(selected.isEmpty()) << "a hold is not a click as well";
}

// For a person to look at.
TEST(TopicChipsBarTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        TopicChipsBar bar;
        // The palette is set on this bar alone, so there is nothing to restore afterwards.
        bar.setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        bar.resize(560, bar.sizeHint().height());
        bar.setTopics(kRows, QStringLiteral("a"));
        bar.show();
        QTest::qWait(260);
        for (const qreal ratio : {1.0, 2.0})
            saveScreenshot(
                &bar, QStringLiteral("topic_chips%1_x%2").arg(dark ? "_dark" : "_light").arg(ratio),
                ratio);
    }
}

/*
 * Runs the topic list on a made-up chat of five topics and checks what screen readers read, which
 * signals clicks and holds send, and how it looks. Each test builds a Fixture, which shows the
 * list with that input at a fixed time, so the expected times do not depend on the day. Mouse
 * steps find a row by key and press its centre, so the list must be laid out before them.
 */
#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topic_list.h"

#include "app/testing/screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// The expected times are relative to this: a message of the same day reads 09:05, one of the day
// before "вчера", one of 1 February 01.02.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0));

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

Message message(bool own, const QString &text, const QDateTime &at)
{
    Message made;
    made.own = own;
    // The sender follows `own`, though the label function in input() looks only at `own`.
    made.senderDeviceId = own ? QStringLiteral("d-own") : QStringLiteral("d-anna");
    made.payload.text = text;
    made.time = fromMillis(at.toMSecsSinceEpoch());
    return made;
}

TopicListInput input(bool showUnread = true)
{
    TopicListInput in;
    // Two of the five topics are closed, so a folded list has five rows ("all", three open topics,
    // the header) and an unfolded one seven.
    in.rows = {
        row(QString(), QStringLiteral("Общее"), 2),
        row(QStringLiteral("a"), QStringLiteral("Поездка на море"), 100, QStringLiteral("🏕️")),
        row(QStringLiteral("e"), QStringLiteral("Книги"), 0),
        row(QStringLiteral("c1"), QStringLiteral("Ремонт"), 0, std::nullopt, true),
        row(QStringLiteral("c2"), QStringLiteral("Счета за прошлый год"), 1, QStringLiteral("🧾"),
            true),
    };
    // The general topic's id is empty, so its message is stored under an empty key. Topics e and
    // c1 get no message and show the empty-topic subtitle.
    in.lastMessages.insert(QString(), message(true, QStringLiteral("Всем привет"),
                                              QDateTime(QDate(2026, 3, 10), QTime(9, 5))));
    in.lastMessages.insert(QStringLiteral("a"),
                           message(false, QStringLiteral("Берём палатку?"),
                                   QDateTime(QDate(2026, 3, 9), QTime(21, 40))));
    in.lastMessages.insert(
        QStringLiteral("c2"),
        message(false, QStringLiteral("Всё оплачено"), QDateTime(QDate(2026, 2, 1), QTime(12, 0))));
    in.showUnread = showUnread;
    in.authorLabel = [](const Message &m) {
        return m.own ? QStringLiteral("Вы") : QStringLiteral("Анна");
    };
    in.previewText = [](const Message &m) { return m.payload.text; };
    return in;
}

QStringList accessibleRows(TopicList &list)
{
    QStringList names;
    // Reads through the accessible interface, as a screen reader does, not from the model.
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&list);
    for (int i = 0; i < view->childCount(); ++i)
        names << view->child(i)->text(QAccessible::Name);
    return names;
}

struct Fixture
{
    explicit Fixture(bool dark = false)
    {
        list.setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        list.resize(420, 560);
        list.setInput(input(), kNow);
        list.show();
        // Row positions are asked for after this wait; the cast drops its nodiscard result.
        static_cast<void>(QTest::qWaitForWindowExposed(&list));
    }

    QPoint centreOf(const QString &key)
    {
        // The point is in viewport coordinates, as the mouse steps need. The key must belong to a
        // row now in the model, since rowOfKey gives -1 for others.
        return list.visualRect(list.topicModel()->index(list.topicModel()->rowOfKey(key))).center();
    }

    TopicList list;
};

} // namespace

TEST(TopicListTest, ScreenReadersReadEachRowAndTheClosedTopicsFoldOpen)
{
    Fixture f;
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&f.list);
    EXPECT_EQ(view->role(), QAccessible::List);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Топики"));
    EXPECT_EQ(accessibleRows(f.list),
              (QStringList{QStringLiteral("Все сообщения. Весь чат одной лентой"),
                           QStringLiteral("Общее. Вы: Всем привет. 09:05. Непрочитанных: 2"),
                           QStringLiteral("Поездка на море. Анна: Берём палатку?. вчера. "
                                          "Непрочитанных: 100"),
                           QStringLiteral("Книги. Пока пусто"),
                           QStringLiteral("Закрытые (2), свёрнуто")}));
    EXPECT_EQ(f.list.topicModel()->itemAt(2).key, QStringLiteral("topic-a"));

    f.list.setFocus();
    // Row 3 is "Книги", so Down lands on the header at row 4, and Return there unfolds the group
    // instead of opening a topic.
    f.list.setCurrentIndex(f.list.topicModel()->index(3));
    QTest::keyClick(&f.list, Qt::Key_Down);
    QTest::keyClick(&f.list, Qt::Key_Return);
    const QStringList open = accessibleRows(f.list);
    // An ASSERT, because the lines below index up to 6.
    ASSERT_EQ(open.size(), 7);
    EXPECT_EQ(open[4], QStringLiteral("Закрытые (2), развёрнуто"));
    EXPECT_EQ(open[5], QStringLiteral("Ремонт, закрыт. Пока пусто"));
    EXPECT_EQ(open[6], QStringLiteral("Счета за прошлый год, закрыт. Анна: Всё оплачено. 01.02. "
                                      "Непрочитанных: 1"));
    EXPECT_EQ(f.list.currentIndex().row(), 4) << "the keyboard stays on the header";

    // With counts switched off each unread number becomes 0, so that part of the text disappears.
    // The keys are the same, so the rows are updated in place.
    f.list.setInput(input(false), kNow);
    EXPECT_EQ(accessibleRows(f.list).size(), 7) << "the group stays open while shown";
    EXPECT_EQ(accessibleRows(f.list)[2],
              QStringLiteral("Поездка на море. Анна: Берём палатку?. вчера"));
}

TEST(TopicListTest, RowsOpenTheirTopicAndOnlyNamedTopicsAskToBeEdited)
{
    Fixture f;
    QSignalSpy all(&f.list, &TopicList::allOpened);
    QSignalSpy opened(&f.list, &TopicList::topicOpened);
    QSignalSpy edit(&f.list, &TopicList::editRequested);

    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.centreOf(QStringLiteral("all")));
    // This key is the prefix with the general topic's empty id after it.
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.centreOf(QStringLiteral("topic-")));
    EXPECT_EQ(all.size(), 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QString());

    // Sent as a mouse event, so the list takes the row under the point and not the current one.
    const auto secondaryClick = [&](const QString &key) {
        const QPoint at = f.centreOf(key);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.list.viewport(), &event);
    };
    secondaryClick(QStringLiteral("topic-"));
    secondaryClick(QStringLiteral("all"));
    EXPECT_TRUE(edit.isEmpty()) << "the general topic is never edited";

    const QPoint held = f.centreOf(QStringLiteral("topic-a"));
    QTest::mousePress(f.list.viewport(), Qt::LeftButton, {}, held);
    // The hold length is a platform setting; 150 ms more let the hold be noticed before the
    // release.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
    QTest::mouseRelease(f.list.viewport(), Qt::LeftButton, {}, held);
    ASSERT_EQ(edit.size(), 1);
    EXPECT_EQ(edit[0][0].value<TopicRecord>().id, QStringLiteral("a"));
    EXPECT_EQ(opened.size(), 1) << "a hold does not open the topic as well";

    f.list.setEditable(false);
    secondaryClick(QStringLiteral("topic-a"));
    // Still the one request from the hold above.
    EXPECT_EQ(edit.size(), 1);
}

// For a person to look at.
TEST(TopicListTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        Fixture f(dark);
        TopicListInput long_ = input();
        // Index 4 is the last closed topic, so the long title shows only once the group is
        // unfolded below.
        long_.rows[4].topic.title =
            QStringLiteral("Счета за прошлый год и всё, что осталось оплатить "
                           "до конца весны");
        f.list.setInput(long_, kNow);
        f.list.topicModel()->toggleClosed();
        // The list lays its rows out once events run.
        QTest::qWait(20);
        for (const qreal ratio : {1.0, 2.0})
            saveScreenshot(
                &f.list,
                QStringLiteral("topic_list%1_x%2").arg(dark ? "_dark" : "_light").arg(ratio),
                ratio);
    }
}

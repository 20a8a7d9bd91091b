/*
 * Checks ChatListModel::setRows from the outside: the order and content a view would read, the
 * signals sent on the way, and the persistent indexes that survive. Rows are written as short
 * strings; rowsOf turns such a string into rows and keysOf reads the model back into the same
 * form, so lists compare as text. The reordering tests fill the model before they attach the
 * tester and the spies, so only the second setRows is checked and counted.
 */
#include "app/ui/home/chat_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// "a b' c": rows keyed a, b and c; a quote changes the row's content, not its key.
QList<ChatListRow> rowsOf(const QString &spec)
{
    QList<ChatListRow> rows;
    // Skipping empty parts makes "" a list without rows; kept, the empty part would become one row
    // with an empty key.
    for (const QString &word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ChatListRow row;
        row.key = QString(word).remove(QLatin1Char('\''));
        row.title = word;
        rows.append(row);
    }
    return rows;
}

// Reads through the roles, as a view does, not through rows(). The quotes are counted in the
// display text and put after the key, so a row that moved rightly but kept its old title still
// fails the comparison.
QString keysOf(const ChatListModel &model)
{
    QStringList keys;
    for (int i = 0; i < model.rowCount(); ++i)
        keys << model.index(i).data(ChatListModel::KeyRole).toString() +
                    QString(model.index(i).data().toString().count(QLatin1Char('\'')), '\'');
    return keys.join(QLatin1Char(' '));
}

struct Spies
{
    explicit Spies(ChatListModel &model)
        : reset(&model, &QAbstractItemModel::modelReset)
        , moved(&model, &QAbstractItemModel::rowsMoved)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
    {}
    QSignalSpy reset, moved, inserted, removed, changed;
};

TEST(ChatListModelTest, NewRowsArriveAsTheFewestChangesByKey)
{
    struct Case
    {
        const char *from;
        const char *to;
        int moves;
        int inserts;
        int removes;
        int changes;
    };
    // The numbers count signals, not rows. Emptying "a b c" is one removal because the three rows
    // form one range, while "a b c d e" to "a c e" takes two, since b and d stand apart. Inserts
    // are expected row by row, so three rows into an empty list count as three. "b c a d" wants
    // the single move of a past b and c, not two moves upwards; turning "a b c" round leaves one
    // row in place and moves the other two.
    const Case cases[] = {
        {"", "a b c", 0, 3, 0, 0},
        {"a b c", "", 0, 0, 1, 0},
        // A new message brings a chat to the top, or a chat unpinned goes down: one move.
        {"a b c d", "d' a b c", 1, 0, 0, 1},
        {"a b c d", "b c d a", 1, 0, 0, 0},
        {"a b c d", "b c a d", 1, 0, 0, 0},
        {"a b c d e", "a c e", 0, 0, 2, 0},
        {"a b c d e f", "a f", 0, 0, 1, 0},
        {"a b c", "a b' c", 0, 0, 0, 1},
        {"a b c", "x a c y", 0, 2, 1, 0},
        {"a b c", "c b a", 2, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.from << "\" -> \"" << c.to << '"');
        ChatListModel model;
        model.setRows(rowsOf(QString::fromUtf8(c.from)));
        // The tester follows the signals of the second setRows and aborts the run when they do not
        // agree with what the model then reports.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        Spies spies(model);
        model.setRows(rowsOf(QString::fromUtf8(c.to)));
        EXPECT_EQ(keysOf(model), QString::fromUtf8(c.to));
        EXPECT_EQ(spies.reset.count(), 0);
        EXPECT_EQ(spies.moved.count(), c.moves);
        EXPECT_EQ(spies.inserted.count(), c.inserts);
        EXPECT_EQ(spies.removed.count(), c.removes);
        EXPECT_EQ(spies.changed.count(), c.changes);
    }
}

TEST(ChatListModelTest, AnyReorderingEndsInTheNewOrderAndKeepsIndexesOfKeptRows)
{
    // The fixed seed gives the same lists in each run, so a failing round number leads back to the
    // same case.
    QRandomGenerator random(19);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        QStringList before;
        for (int i = 0; i < 30; ++i)
            before << QString::number(random.bounded(45));
        // Rows are matched by key, so a number drawn twice may stay only once.
        before.removeDuplicates();
        QStringList after = before;
        for (int i = 0; i < 5; ++i)
            after.removeAt(random.bounded(after.size()));
        // Keys such as n0 cannot equal a drawn number, so an inserted row is never a removed one
        // coming back. The bound of size + 1 lets a row land after the last one too.
        for (int i = 0; i < 5; ++i)
            after.insert(random.bounded(after.size() + 1), QStringLiteral("n%1").arg(i));
        for (int i = 0; i < 8; ++i)
            after.move(random.bounded(after.size()), random.bounded(after.size()));

        ChatListModel model;
        model.setRows(rowsOf(before.join(QLatin1Char(' '))));
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QList<QPersistentModelIndex> held;
        for (int i = 0; i < model.rowCount(); ++i)
            held.append(QPersistentModelIndex(model.index(i)));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.setRows(rowsOf(after.join(QLatin1Char(' '))));
        ASSERT_EQ(keysOf(model), after.join(QLatin1Char(' ')));
        EXPECT_EQ(reset.count(), 0);
        for (int i = 0; i < held.size(); ++i) {
            // Index i was taken at row i of the first list, so before[i] is the key it must still
            // lead to wherever that row went. If the key is gone, the index must have turned
            // invalid.
            const bool kept = after.contains(before[i]);
            ASSERT_EQ(held[i].isValid(), kept) << before[i].toStdString();
            if (kept) {
                EXPECT_EQ(held[i].data(ChatListModel::KeyRole).toString(), before[i]);
            }
        }
    }
}

TEST(ChatListModelTest, RowsReadTheirAccessibleText)
{
    ChatListModel model;
    QList<ChatListRow> rows = rowsOf(QStringLiteral("a"));
    rows[0].title = QStringLiteral("Анна");
    rows[0].line = QStringLiteral("Новые сообщения");
    rows[0].time = QStringLiteral("09:05");
    rows[0].unread = 2;
    model.setRows(rows);
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Анна. Новые сообщения. 09:05. Непрочитанных: 2"));
    EXPECT_EQ(model.index(0).data(ChatListModel::UnreadRole).toLongLong(), 2);
    EXPECT_EQ(model.rowOfKey(QStringLiteral("a")), 0);
    EXPECT_EQ(model.rowOfKey(QStringLiteral("b")), -1);
}

} // namespace

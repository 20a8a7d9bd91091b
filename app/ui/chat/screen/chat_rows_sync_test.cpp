/*
 * Checks the row sync against a real list view rather than a mock. The provider here reads its
 * rows straight from the sync, as the view sees them, and counts how often each key is measured.
 * One test compares the view's final keys with the expected messages after several kinds of
 * update; the other uses the counts to show which rows an update or a refresh makes the view
 * measure again.
 */
#include "app/ui/chat/screen/chat_rows_sync.h"

#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/chat/message_list/message_row_provider.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// Rows over the sync's own list, each measured by its text's length, counting the measures of
// each key.
class SyncedRows : public MessageRowProvider
{
public:
    // Keeps a reference, so the sync must outlive the provider and its rows are read as they stand
    // at each call.
    explicit SyncedRows(const ChatRowsSync &sync)
        : m_sync(sync)
    {
    }

    int rowCount() const override { return int(m_sync.rows().size()); }
    QString rowKey(int index) const override { return messageKey(m_sync.rows()[index]); }
    int estimatedHeight(int, int) const override { return 40; }
    int measure(int index, int) override
    {
        const Message &message = m_sync.rows()[index];
        measured[messageKey(message)] += 1;
        // The height follows the text, so the five letters of the default text give 35.
        return 30 + int(message.payload.text.size());
    }
    void paint(QPainter &painter, const QRect &rect, int, const MessageRowState &) override
    {
        painter.fillRect(rect, Qt::gray);
    }
    void click(int, const QPoint &, Qt::MouseButton) override {}
    QString accessibleName(int index) const override { return m_sync.rows()[index].payload.text; }

    QHash<QString, int> measured;

private:
    const ChatRowsSync &m_sync;
};

Message confirmed(qint64 seq, QString text = QStringLiteral("текст"))
{
    Message m;
    m.seq = seq;
    m.decrypted = true;
    m.payload.text = std::move(text);
    return m;
}

// Has an outbox id and no sequence number set, unlike a confirmed message, so the two get
// different keys.
Message pending(QString outboxId)
{
    Message m;
    m.own = true;
    m.decrypted = true;
    m.outboxId = std::move(outboxId);
    m.payload.text = QStringLiteral("в пути");
    return m;
}

QStringList keysOf(const QList<Message> &rows)
{
    QStringList keys;
    for (const Message &m : rows)
        keys.append(messageKey(m));
    return keys;
}

QStringList listKeys(const MessageListView &list)
{
    QStringList keys;
    for (int i = 0; i < list.layout().rowCount(); ++i)
        keys.append(list.layout().keyAt(i));
    return keys;
}

QList<Message> seqs(qint64 from, qint64 to)
{
    QList<Message> rows;
    for (qint64 seq = from; seq <= to; ++seq)
        rows.append(confirmed(seq));
    return rows;
}

} // namespace

TEST(ChatRowsSyncTest, TheListFollowsEveryKindOfChangeOfTheRows)
{
    QList<Message> sentAndConfirmed = seqs(1, 5);
    // Same text as the pending message but a different key, so the sync sees one row go and
    // another come in its place.
    sentAndConfirmed.append(confirmed(6, QStringLiteral("в пути")));
    QList<Message> middleGone = seqs(1, 2);
    middleGone.append(seqs(4, 6));
    struct Case
    {
        const char *name;
        QList<Message> before;
        QList<Message> after;
    } cases[] = {
        {"a new message below", seqs(1, 5), seqs(1, 6)},
        {"older messages above", seqs(4, 8), seqs(1, 8)},
        {"a pending message confirmed", seqs(1, 5) << pending("out-1"), sentAndConfirmed},
        {"a message removed in the middle", seqs(1, 6), middleGone},
        {"everything replaced", seqs(1, 3), seqs(10, 12)},
        {"all gone", seqs(1, 3), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No input function: the rows get default inputs, so this test is about keys and order.
        ChatRowsSync sync(nullptr);
        SyncedRows rows(sync);
        MessageListView list(&rows);
        list.resize(400, 600);
        list.show();
        sync.reset(list, c.before, int(c.before.size()), false, false);
        // Lets pending events run, so the update meets a list that has already handled its reset.
        QTest::qWait(1);
        sync.update(list, c.after);
        list.repaint();
        // Keys are compared in order, so a lost, doubled or misplaced row fails as well.
        EXPECT_EQ(listKeys(list), keysOf(c.after));
    }
}

TEST(ChatRowsSyncTest, OnlyRowsWhoseContentOrNeighboursChangedAreMeasuredAgain)
{
    QHash<qint64, MessageReactions> reactions;
    // The reactions are captured by reference: an entry added later is seen at the next refresh.
    ChatRowsSync sync([&](const Message &message) {
        RowInputs inputs;
        if (reactions.contains(message.seq))
            inputs.reactions = reactions.value(message.seq);
        return inputs;
    });
    SyncedRows rows(sync);
    MessageListView list(&rows);
    // Five rows of 35 take 175 pixels, so all of them fit in the 2000 and none goes unmeasured for
    // being out of view.
    list.resize(400, 2000);
    list.show();
    sync.reset(list, seqs(1, 5), 5, false, false);
    list.repaint();
    // Forgets the measures of the first layout, so the counts below belong to the refresh alone.
    rows.measured.clear();

    // A reaction on the third message.
    reactions.insert(3, MessageReactions{{EmojiReactors{QStringLiteral("👍"), {}}}, {}});
    // The messages and neighbours are as before; only the inputs of the third row differ from its
    // snapshot.
    sync.refreshInputs(list);
    list.repaint();
    EXPECT_EQ(rows.measured.keys(), QStringList{QStringLiteral("seq-3")});

    // A new message: the one above it has a new neighbour (its run may end), nothing else.
    rows.measured.clear();
    sync.update(list, seqs(1, 6));
    list.repaint();
    QStringList measured = rows.measured.keys();
    // A hash gives its keys in no fixed order, so they are sorted before the comparison.
    measured.sort();
    EXPECT_EQ(measured, (QStringList{QStringLiteral("seq-5"), QStringLiteral("seq-6")}));

    // The same messages again: nothing to do.
    rows.measured.clear();
    sync.update(list, seqs(1, 6));
    list.repaint();
    EXPECT_TRUE(rows.measured.isEmpty());
}

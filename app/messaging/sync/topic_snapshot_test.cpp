/*
 * Checks how topics become snapshot entries and how those are split into messages. The split tests
 * use the real encoder as the measure, so the sizes compared with the limit are those of an actual
 * service payload.
 */
#include "app/messaging/sync/topic_snapshot.h"

#include "app/model/message_body.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

// Wraps the operation just as it is sent, since the limit applies to the whole encoded body and
// not to the snapshot alone.
qsizetype servicePayloadSize(const TopicOp &op)
{
    return encodeMessagePayload(MessagePayload{.topicOp = op, .service = true}).size();
}

TopicsState topicsWithTitles(int count, qsizetype titleLength)
{
    TopicsState state;
    for (int i = 0; i < count; ++i) {
        const QString id = u"topic-"_s + QString::number(i);
        // The title letter repeats after 26 topics (topic 26 is "a" again), but the ids stay
        // distinct.
        state.topics.append(TopicRecord{id, QString(titleLength, QChar(char16_t(u'a' + i % 26)))});
    }
    return state;
}

TEST(TopicSnapshot, entriesCarryEachTopicsValuesInTopicOrder)
{
    TopicsState state;
    // "b" stands before "a" to show that the order of the state is kept and not sorted by id. Each
    // topic has values the other lacks, so a mix-up would show.
    state.topics = {TopicRecord{u"b"_s, u"Второй"_s}, TopicRecord{u"a"_s, u"Первый"_s, u"⛺"_s}};
    state.directOrders[u"a"_s].title = 4;
    state.unsetFields[u"a"_s] = {u"hidden"_s};
    state.snapshotOrders[u"b"_s].closed = 9;

    const QList<TopicSnapshotEntry> entries = topicSnapshotEntries(state);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].topic.id, u"b"_s);
    EXPECT_TRUE(entries[0].v.isEmpty() && entries[0].u.isEmpty());
    EXPECT_EQ(entries[0].o.closed, 9);
    EXPECT_EQ(entries[1].topic, state.topics[1]);
    EXPECT_EQ(entries[1].v.title, 4);
    EXPECT_EQ(entries[1].u, QSet<QString>{u"hidden"_s});
    EXPECT_TRUE(entries[1].o.isEmpty());
}

TEST(TopicSnapshot, aStateWithoutTopicsGivesOneEmptyPart)
{
    const QList<TopicOp> ops = splitTopicSnapshot(TopicsState{}, u"set1"_s, servicePayloadSize);
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0],
              (TopicOp{TopicAction::sync, {}, {}, {}, {}, TopicSnapshotPart{u"set1"_s, 0, 1}}));
}

TEST(TopicSnapshot, splitsIntoPartsThatEachFitOneMessage)
{
    // 30 topics with 4000-character titles: about ten fit one body.
    const TopicsState state = topicsWithTitles(30, 4000);
    const QList<TopicOp> ops = splitTopicSnapshot(state, u"set1"_s, servicePayloadSize);
    ASSERT_GT(ops.size(), 1);

    QList<TopicSnapshotEntry> carried;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const TopicOp &op = ops[i];
        EXPECT_EQ(op.action, TopicAction::sync);
        EXPECT_EQ(op.part, (TopicSnapshotPart{u"set1"_s, i, ops.size()}));
        EXPECT_LE(servicePayloadSize(op), kMaxMessageBodyBytes);
        // Each part is as full as the limit allows.
        if (i + 1 < ops.size()) {
            // Adding the first entry of the next part must pass the limit; otherwise the split
            // closed this part too early.
            TopicOp grown = op;
            grown.snapshot.append(ops[i + 1].snapshot.front());
            EXPECT_GT(servicePayloadSize(grown), kMaxMessageBodyBytes);
        }
        // The receiving side reads back what was split.
        EXPECT_EQ(
            decodeMessageBody(encodeMessagePayload(MessagePayload{.topicOp = op, .service = true}))
                .topicOp,
            op);
        carried += op.snapshot;
    }
    // The parts joined in order give the full list again, so no topic is lost, repeated or moved.
    EXPECT_EQ(carried, topicSnapshotEntries(state));
}

TEST(TopicSnapshot, aTopicLargerThanTheLimitStillGoesAsItsOwnPart)
{
    // A title of kMaxMessageBodyBytes letters fills the limit before the id and the encoding are
    // added, so no two topics can share a part and three topics give three parts.
    const TopicsState state = topicsWithTitles(3, kMaxMessageBodyBytes);
    const QList<TopicOp> ops = splitTopicSnapshot(state, u"set1"_s, servicePayloadSize);
    ASSERT_EQ(ops.size(), 3);
    for (const TopicOp &op : ops)
        EXPECT_EQ(op.snapshot.size(), 1);
}

} // namespace
} // namespace kiveta

/*
 * Checks computeReadCount on short chats and on long ones whose local history is only partly
 * there. The helpers number messages by seq and let the server's message count equal the latest
 * seq, so an expected count is that seq less the unread messages. The first test varies what
 * counts as unread, the second how much history has to be present.
 */
#include "app/chats/read_count.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

Message message(qint64 seq, bool own = false)
{
    Message made;
    made.groupId = QStringLiteral("g");
    made.seq = seq;
    made.own = own;
    made.decrypted = true;
    made.payload.text = QStringLiteral("m") + QString::number(seq);
    return made;
}

MessagePayload inTopic(const QString &topic)
{
    // The hint makes the topic known through withImplicitTopics, without a create operation; a
    // message that only sets payload.topic does not do that.
    TopicHint hint;
    hint.title = topic;
    MessagePayload payload;
    payload.text = QStringLiteral("x");
    payload.topic = topic;
    payload.topicHint = hint;
    return payload;
}

QList<Message> range(qint64 first, qint64 last)
{
    QList<Message> messages;
    for (qint64 seq = first; seq <= last; ++seq)
        messages.append(message(seq));
    return messages;
}

ReadCountInput input(QList<Message> messages, qint64 joined, qint64 latest, TopicCursors cursors)
{
    return {std::move(messages), joined, latest, latest, std::move(cursors)};
}

} // namespace

TEST(ReadCountTest, CountsOthersPlainMessagesAfterTheirTopicsCursor)
{
    const TopicCursors main{{QString(), 13}};
    // 14 and 15 are after the cursor, so 15 less 2 gives 13.
    EXPECT_EQ(computeReadCount(input(range(11, 15), 10, 15, main)).count, 13);

    QList<Message> mixed = range(11, 15);
    mixed[3].own = true;                           // 14
    mixed[4].payload.reaction = ReactionPayload{}; // 15
    mixed.append(message(0, true));                // still in the outbox
    // 14 is own and 15 is a reaction, so nothing is unread; the message with seq 0 falls outside
    // the range.
    EXPECT_EQ(computeReadCount(input(mixed, 10, 15, main)).count, 15);
    mixed[4].payload = {};
    mixed[4].payload.service = true;
    EXPECT_EQ(computeReadCount(input(mixed, 10, 15, main)).count, 15);

    EXPECT_EQ(computeReadCount(input(range(11, 15), 10, 15, {{QStringLiteral("*"), 14}})).count,
              std::nullopt)
        << "no cursor of the general topic yet";
    EXPECT_EQ(computeReadCount(input(range(11, 15), 10, 15, {{QString(), 2}, {"*", 14}})).count, 14)
        << "the cursor of every topic raises a lower one";

    QList<Message> topical = range(11, 15);
    topical[0].payload = inTopic(QStringLiteral("t"));
    topical[1].payload.topic = QStringLiteral("t");       // 12
    topical[4].payload.topic = QStringLiteral("t");       // 15
    topical[3].payload.topic = QStringLiteral("unknown"); // 14 falls back to the general topic
    // The lower cursor, 11 of topic t, sets the start, so 12 to 15 must all be present. 14 is read
    // under the general cursor.
    const ReadCount counted =
        computeReadCount(input(topical, 10, 15, {{QString(), 14}, {QStringLiteral("t"), 11}}));
    EXPECT_EQ(counted.count, 13) << "12 and 15 of topic t are unread";
}

TEST(ReadCountTest, NeedsOnlyTheMessagesAfterTheSmallestCursorThatApplies)
{
    QList<Message> gap = range(11, 15);
    gap.removeAt(1);
    EXPECT_EQ(computeReadCount(input(gap, 10, 15, {{QString(), 13}})).count, 13)
        << "12 is read whatever it holds";
    // Index 2 now holds 14, as 12 is already gone.
    gap.removeAt(2);
    const ReadCount missing = computeReadCount(input(gap, 10, 15, {{QString(), 13}}));
    EXPECT_EQ(missing.count, std::nullopt);
    EXPECT_TRUE(missing.missingHistory);
    EXPECT_EQ(missing.neededAfter, 13);
    // The cursor 0 is raised to the joining seq, 10.
    EXPECT_EQ(computeReadCount(input(range(13, 15), 10, 15, {{QString(), 0}})).neededAfter, 10)
        << "nothing read: everything since joining is needed";

    // A long chat whose newest page holds everything after the cursor.
    const ReadCount longChat =
        computeReadCount(input(range(951, 1000), 0, 1000, {{QString(), 990}}));
    EXPECT_EQ(longChat.count, 990);
    EXPECT_FALSE(longChat.missingHistory);

    // A topic read less far widens what is needed, and then the page does not reach.
    QList<Message> withTopic = range(951, 1000);
    withTopic[49].payload = inTopic(QStringLiteral("t"));
    // Starting at 900 calls for 100 messages, and the page has 50.
    const ReadCount wider =
        computeReadCount(input(withTopic, 0, 1000, {{QString(), 990}, {QStringLiteral("t"), 900}}));
    EXPECT_TRUE(wider.missingHistory);
    EXPECT_EQ(wider.neededAfter, 900);
    QList<Message> enough = range(901, 1000);
    enough[99].payload = withTopic[49].payload;
    // Unread are 991 to 999 in the general topic and 1000 in t, ten in all.
    EXPECT_EQ(
        computeReadCount(input(enough, 0, 1000, {{QString(), 990}, {QStringLiteral("t"), 900}}))
            .count,
        990);
}

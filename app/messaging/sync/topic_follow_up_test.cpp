/*
 * Checks the topic decisions as pure functions over hand-made message lists, with a fixed clock
 * and three device ids. Small builders make confirmed messages, outbox messages and topic
 * operations. The table tests run each list through lacksTopics, shouldAskTopics or
 * pendingTopicAsk, and the case name is printed on failure. The schedule test differs: its calls
 * share one TopicFollowUpSchedule, so their order matters.
 */
#include "app/messaging/sync/topic_follow_up.h"

#include "app/chats/topics_state.h"
#include "app/messaging/sync/topic_snapshot.h"
#include "app/model/message_body.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QString kOwn = u"own-device"_s;
const QString kAsker = u"asker"_s;
const QString kThird = u"third"_s;
const Micros kNow = fromMillis(1'800'000'000'000);

// The own flag follows from the sender, so passing kOwn is enough to make a message of this
// device. The default time is kNow, which matters for asks, whose age is measured against it.
Message confirmed(qint64 seq, const QString &sender, TopicOp op, Micros time = kNow)
{
    Message message{.seq = seq, .senderDeviceId = sender, .own = sender == kOwn, .time = time};
    message.payload.topicOp = std::move(op);
    message.payload.service = true;
    return message;
}

// An outbox message has seq 0 and an outboxId. The id is built from the time, so two pending
// messages of one case need different times to be told apart.
Message pending(TopicOp op, Micros time = kNow)
{
    Message message = confirmed(0, kOwn, std::move(op), time);
    message.outboxId = u"outbox-"_s + QString::number(time.time_since_epoch().count());
    return message;
}

TopicOp ask()
{
    return TopicOp{TopicAction::ask};
}

TopicOp create(const QString &id, const QString &title)
{
    return TopicOp{TopicAction::create, id, title};
}

// The defaults give an empty snapshot under the set id "set", enough for the cases that look at
// completeness alone. Numbers count from 0, so part(1, 2) is the second of two.
TopicOp part(qint64 number, qint64 parts, QList<TopicSnapshotEntry> snapshot = {},
             const QString &set = u"set"_s)
{
    return TopicOp{TopicAction::sync, {}, {}, {}, snapshot, TopicSnapshotPart{set, number, parts}};
}

// The one-part snapshot a device holding these messages sends.
TopicOp snapshotOf(const QList<Message> &messages, const QString &set = u"set"_s)
{
    return part(0, 1, topicSnapshotEntries(TopicsState::fromMessages(messages)), set);
}

// A snapshot counts when its parts 0 to count - 1 have all come under one set id and one count,
// from other devices, after the join.
TEST(TopicFollowUp, lacksTopicsUntilAnotherDeviceSendsAWholeSnapshotAfterJoining)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> joinedAtSeq;
        QList<Message> messages;
        bool lacks;
    };
    // The join is at seq 10 in the late-joined cases, so a snapshot at 10 is too early and one at
    // 11 counts. "both parts" has part 1 arriving before part 0 and from another sender, so
    // neither the order nor a common sender is required.
    const Case cases[] = {
        {"no join seq", std::nullopt, {}, false},
        {"member from the start", 0, {}, false},
        {"late-joined, nothing received", 10, {}, true},
        {"a one-part snapshot", 10, {confirmed(11, kThird, part(0, 1))}, false},
        {"a snapshot from before the join", 10, {confirmed(10, kThird, part(0, 1))}, true},
        {"its own snapshot", 10, {confirmed(11, kOwn, part(0, 1))}, true},
        {"one part of two", 10, {confirmed(11, kThird, part(0, 2))}, true},
        {"both parts",
         10,
         {confirmed(11, kThird, part(1, 2)), confirmed(12, kAsker, part(0, 2))},
         false},
        {"parts of another count do not count",
         10,
         {confirmed(11, kThird, part(0, 2)), confirmed(12, kThird, part(1, 3))},
         true},
        {"one part twice",
         10,
         {confirmed(11, kThird, part(0, 2)), confirmed(12, kThird, part(0, 2))},
         true},
        {"a part number beyond the count",
         10,
         {confirmed(11, kThird, part(0, 2)), confirmed(12, kThird, part(5, 2))},
         true},
        {"parts of two different sets",
         10,
         {confirmed(11, kThird, part(0, 2, {}, u"a"_s)),
          confirmed(12, kThird, part(1, 2, {}, u"b"_s))},
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lacksTopics(c.messages, c.joinedAtSeq, kOwn), c.lacks) << c.name;
}

// The pause is measured from the newest own ask and its length is chosen by how many asks there
// are. An ask in the outbox blocks a new one whatever its age.
TEST(TopicFollowUp, asksAtOnceThenAfterAGrowingPauseButNeverTwiceFromTheOutbox)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> joinedAtSeq;
        QList<Message> messages;
        bool asks;
    };
    // The limits are inclusive. After one ask, 30 s is too soon and exactly 1 min is enough; after
    // two, 9 min is too soon and 10 min is enough; after four, 24 h less one second is too soon
    // and 24 h is enough.
    const Case cases[] = {
        {"member from the start", 0, {}, false},
        {"late-joined without an ask", 10, {}, true},
        {"another device's ask is not its own",
         10,
         {confirmed(11, kAsker, ask(), kNow - 1s)},
         true},
        {"an ask 30 s old", 10, {confirmed(11, kOwn, ask(), kNow - 30s)}, false},
        {"an ask 1 min old", 10, {confirmed(11, kOwn, ask(), kNow - 1min)}, true},
        {"two asks, the last 9 min old",
         10,
         {confirmed(11, kOwn, ask(), kNow - 1h), confirmed(12, kOwn, ask(), kNow - 9min)},
         false},
        {"two asks, the last 10 min old",
         10,
         {confirmed(11, kOwn, ask(), kNow - 1h), confirmed(12, kOwn, ask(), kNow - 10min)},
         true},
        {"four asks, the last almost 24 h old",
         10,
         {confirmed(11, kOwn, ask(), kNow - 48h), confirmed(12, kOwn, ask(), kNow - 47h),
          confirmed(13, kOwn, ask(), kNow - 46h), confirmed(14, kOwn, ask(), kNow - 24h + 1s)},
         false},
        {"four asks, the last 24 h old",
         10,
         {confirmed(11, kOwn, ask(), kNow - 48h), confirmed(12, kOwn, ask(), kNow - 47h),
          confirmed(13, kOwn, ask(), kNow - 46h), confirmed(14, kOwn, ask(), kNow - 24h)},
         true},
        {"an ask still in the outbox", 10, {pending(ask(), kNow - 48h)}, false},
        {"an old ask and one in the outbox",
         10,
         {confirmed(11, kOwn, ask(), kNow - 48h), pending(ask(), kNow - 48h)},
         false},
        {"answered",
         10,
         {confirmed(11, kOwn, ask(), kNow - 48h), confirmed(12, kThird, part(0, 1))},
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shouldAskTopics(c.messages, c.joinedAtSeq, kNow, kOwn), c.asks) << c.name;
}

// An answer settles an ask when it comes after it and is whole. One from another device must also
// give what this device knows, so a snapshot of topic "a" does not settle the ask while "b" is
// known here too.
TEST(TopicFollowUp, answersTheNewestAskOnlyWhenNoAnswerSinceGivesItsTopics)
{
    const Message topicA = confirmed(1, kThird, create(u"a"_s, u"Первая"_s));
    const Message topicB = confirmed(2, kThird, create(u"b"_s, u"Вторая"_s));
    const Message askAt5 = confirmed(5, kAsker, ask());
    struct Case
    {
        const char *name;
        std::optional<qint64> joinedAtSeq;
        QList<Message> messages;
        std::optional<qint64> askSeq;
    };
    // In the last two cases the join is at 3 and no topic message of others is in the list, so the
    // device has nothing of its own knowledge to tell, even with its own snapshot at 4.
    const Case cases[] = {
        {"no ask", 0, {topicA}, std::nullopt},
        {"an unanswered ask", 0, {topicA, askAt5}, 5},
        {"an ask of its own", 0, {topicA, confirmed(5, kOwn, ask())}, std::nullopt},
        {"the newest of two asks", 0, {topicA, confirmed(3, kThird, ask()), askAt5}, 5},
        {"answered by itself",
         0,
         {topicA, askAt5, confirmed(6, kOwn, snapshotOf({topicA}))},
         std::nullopt},
        {"its answer still in the outbox",
         0,
         {topicA, askAt5, pending(snapshotOf({topicA}))},
         std::nullopt},
        {"answered before the newest ask",
         0,
         {topicA, confirmed(3, kThird, ask()), confirmed(4, kOwn, snapshotOf({topicA})), askAt5},
         5},
        {"its own answer lacks a part", 0, {topicA, askAt5, confirmed(6, kOwn, part(0, 2))}, 5},
        {"another device answered with the same topics",
         0,
         {topicA, askAt5, confirmed(6, kThird, snapshotOf({topicA}))},
         std::nullopt},
        {"another device's answer and a later edit both known here",
         0,
         {topicA, askAt5, confirmed(6, kThird, snapshotOf({topicA})),
          confirmed(7, kThird, TopicOp{TopicAction::edit, u"a"_s, u"Иначе"_s})},
         std::nullopt},
        {"another device's answer lacks a topic known here",
         0,
         {topicA, topicB, askAt5, confirmed(6, kThird, snapshotOf({topicA}))},
         5},
        {"late-joined and knowing nothing", 3, {askAt5}, std::nullopt},
        {"late-joined and knowing only its own snapshots",
         3,
         {confirmed(4, kOwn, snapshotOf({topicA})), askAt5},
         std::nullopt},
    };
    for (const Case &c : cases) {
        const auto found = pendingTopicAsk(c.messages, c.joinedAtSeq, kOwn);
        // The found operation is identified by the order in its entry, which equals the seq of the
        // ask, 5 in the cases that expect one. No ask found compares as nullopt.
        EXPECT_EQ(found ? std::optional(found->entry.order) : std::nullopt, c.askSeq) << c.name;
    }
}

// Here joinedAtSeq 0 makes a member from the start, and a positive value a late joiner.
GroupRecord group(const QString &id, qint64 joinedAtSeq, bool solo = false)
{
    GroupRecord record;
    record.id = id;
    record.isSolo = solo;
    record.joinedAtSeq = joinedAtSeq;
    return record;
}

// The first look at a late-joined group is due with nothing stored and uses itself up, so the same
// call right after gives false. Stored messages make it due again.
TEST(TopicFollowUp, dueAfterStoredMessagesOnceForALateJoinAndAtTheRecheckTime)
{
    const GroupRecord lateJoined = group(u"g"_s, 10);
    TopicFollowUpSchedule schedule;
    EXPECT_TRUE(schedule.isDue(lateJoined, 0, kNow)) << "first look at a late-joined group";
    EXPECT_FALSE(schedule.isDue(lateJoined, 0, kNow));
    EXPECT_TRUE(schedule.isDue(lateJoined, 3, kNow));

    // A lack noted at kNow sets the next look at kNow + 60 s: 59 s is too early, 60 s is due.
    // Noting that nothing is lacking removes it, so even an hour later nothing is due.
    schedule.noteLack(lateJoined.id, true, kNow);
    EXPECT_FALSE(schedule.isDue(lateJoined, 0, kNow + 59s));
    EXPECT_TRUE(schedule.isDue(lateJoined, 0, kNow + 60s));
    schedule.noteLack(lateJoined.id, false, kNow);
    EXPECT_FALSE(schedule.isDue(lateJoined, 0, kNow + 1h));

    // Fresh group ids are used, so the state left by "g" plays no part. The notes chat is refused
    // although it joined at 10 and has 5 stored messages.
    EXPECT_FALSE(schedule.isDue(group(u"h"_s, 0), 0, kNow)) << "member from the start";
    EXPECT_FALSE(schedule.isDue(group(u"s"_s, 10, true), 5, kNow)) << "notes chat";
}

// The ask must survive encoding and decoding unchanged, because the other device sees only the
// decoded form.
TEST(TopicFollowUp, theAskTravelsAsAnEmptyServiceMessage)
{
    const MessagePayload payload = decodeMessageBody(encodeMessagePayload(topicAskPayload()));
    EXPECT_EQ(payload, topicAskPayload());
    EXPECT_TRUE(payload.service && payload.text.isEmpty());
    EXPECT_EQ(payload.topicOp, TopicOp{TopicAction::ask});
}

} // namespace
} // namespace kiveta

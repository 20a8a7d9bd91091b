/*
 * Checks how topic operations and snapshots settle into a TopicsState and how messages are placed
 * in its topics. The helpers give each operation an explicit order, so a case can pass entries in
 * another sequence than the one they apply in. The first tests call applyOps directly; the later
 * ones start from messages, which brings in the numbering of pending messages, replies and
 * cursors.
 */
#include "app/chats/topics_state.h"

#include "app/model/topic_op_entry.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

TopicOpEntry op(qint64 order, TopicAction action, std::optional<QString> title = {},
                std::optional<QString> emoji = {}, bool confirmed = true)
{
    // The id is fixed, so operations from different calls write to one topic.
    return TopicOpEntry{order, TopicOp{action, u"t"_s, title, emoji}, confirmed};
}

TopicOpEntry sync(qint64 order, QList<TopicSnapshotEntry> snapshot, bool confirmed = true)
{
    // The entry has an empty id and no write of its own; what it changes comes from the snapshot
    // alone.
    return TopicOpEntry{
        order, TopicOp{TopicAction::sync, {}, {}, {}, snapshot, TopicSnapshotPart{u"s"_s, 0, 1}},
        confirmed};
}

TopicSnapshotEntry snapshotOf(TopicRecord topic, TopicViewState v = {}, QSet<QString> u = {},
                              TopicViewState o = {})
{
    return TopicSnapshotEntry{std::move(topic), std::move(v), std::move(u), std::move(o)};
}

// Takes JSON rather than a number, so a case can pass the text "7" as an order.
TopicViewState titleAt(nlohmann::ordered_json order)
{
    TopicViewState state;
    state.title = std::move(order);
    return state;
}

TEST(TopicsState, fieldWritesFollowOrderAndKind)
{
    // Title, emoji and closed all differ from what the operations below write, so a snapshot field
    // that wins shows in the comparison.
    const TopicRecord snapshotTopic{u"t"_s, u"Из снимка"_s, u"🌲"_s, true, false};
    struct Case
    {
        const char *name;
        QList<TopicOpEntry> entries;
        TopicRecord expected;
    };
    // In the cases with titleAt(5) or titleAt(7) only the title competes as an operation's write:
    // 5 ties with the create and loses, 7 wins. Emoji and closed fall back to the carrier's order
    // 9 as snapshot values and lose to the create, so the topic stays open without an emoji.
    const Case cases[] = {
        {"an edit arriving before its create still wins",
         {op(12, TopicAction::edit, u"Новое"_s), op(10, TopicAction::create, u"Старое"_s, u"⛺"_s)},
         {u"t"_s, u"Новое"_s, u"⛺"_s}},
        {"create without a title or with an empty emoji",
         {op(3, TopicAction::create, {}, u""_s)},
         {u"t"_s, u""_s, std::nullopt}},
        {"an edit with an empty emoji removes it, without one leaves it",
         {op(1, TopicAction::create, u"A"_s, u"⛺"_s), op(2, TopicAction::edit, {}, u""_s),
          op(3, TopicAction::edit, u"B"_s)},
         {u"t"_s, u"B"_s, std::nullopt}},
        {"close, hide, then reopen",
         {op(1, TopicAction::create, u"A"_s), op(2, TopicAction::close), op(3, TopicAction::hide),
          op(4, TopicAction::reopen)},
         {u"t"_s, u"A"_s, std::nullopt, false, true}},
        {"a snapshot value never replaces an operation's, even with a higher order",
         {op(5, TopicAction::create, u"A"_s), sync(9, {snapshotOf(snapshotTopic)})},
         {u"t"_s, u"A"_s, std::nullopt}},
        {"an operation replaces a snapshot value, even with a lower order",
         {sync(3, {snapshotOf(snapshotTopic, {}, {}, titleAt(20))}),
          op(5, TopicAction::edit, u"A"_s)},
         {u"t"_s, u"A"_s, u"🌲"_s, true}},
        {"a snapshot's operation order equal to the applied one changes nothing",
         {op(5, TopicAction::create, u"A"_s), sync(9, {snapshotOf(snapshotTopic, titleAt(5))})},
         {u"t"_s, u"A"_s, std::nullopt}},
        {"a snapshot's later operation order replaces an operation's value",
         {op(5, TopicAction::create, u"A"_s), sync(9, {snapshotOf(snapshotTopic, titleAt(7))})},
         {u"t"_s, u"Из снимка"_s, std::nullopt}},
        {"an order that is not an integer counts as none",
         {op(5, TopicAction::create, u"A"_s), sync(9, {snapshotOf(snapshotTopic, titleAt("7"))})},
         {u"t"_s, u"A"_s, std::nullopt}},
        {"a field the sender never had leaves the register untouched",
         {op(5, TopicAction::edit, u"A"_s, u"⛺"_s),
          sync(9, {snapshotOf(TopicRecord{u"t"_s, u"B"_s}, titleAt(8), {u"emoji"_s})})},
         {u"t"_s, u"B"_s, u"⛺"_s}},
    };
    for (const Case &c : cases) {
        const TopicsState state = TopicsState::applyOps(c.entries);
        // Stops the test before topics[0] is read from an empty list.
        ASSERT_EQ(state.topics.size(), 1) << c.name;
        EXPECT_EQ(state.topics[0], c.expected) << c.name;
    }
}

TEST(TopicsState, syncAndAskNameNoTopicButASnapshotListsTopicsInFirstSeenOrder)
{
    TopicOpEntry ask{1, TopicOp{TopicAction::ask}, true};
    // Even with an id set, an ask names no topic, so x stays out of the list.
    ask.op.id = u"x"_s;
    // Sorting puts the sync at 4 before the create at 7, so b and a come ahead of t. The entry
    // with the empty id is skipped.
    const TopicsState state = TopicsState::applyOps(
        {ask, op(7, TopicAction::create, u"T"_s),
         sync(4, {snapshotOf(TopicRecord{u"b"_s, u"B"_s}), snapshotOf(TopicRecord{u""_s, u"?"_s}),
                  snapshotOf(TopicRecord{u"a"_s, u"A"_s})})});
    QStringList ids;
    for (const TopicRecord &topic : state.topics)
        ids.append(topic.id);
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"a"_s, u"t"_s}));
}

TEST(TopicsState, ordersMapsHoldConfirmedWritesByKindAndNamesUnsetFields)
{
    TopicViewState fromSnapshotOrder;
    fromSnapshotOrder.closed = 3;
    // The title is written at 10, and the sync leaves it alone because it lists it in u. Closed
    // takes order 3 from o. Hidden comes from the sync at 20 and is then replaced by the
    // unconfirmed hide at 40, so its order appears in neither map. Emoji is never written.
    const TopicsState state = TopicsState::applyOps(
        {op(10, TopicAction::edit, u"A"_s), op(40, TopicAction::hide, {}, {}, false),
         sync(20, {snapshotOf(TopicRecord{u"t"_s, u"S"_s, {}, true}, {}, {u"title"_s, u"emoji"_s},
                              fromSnapshotOrder)})});
    EXPECT_EQ(state.topics[0], (TopicRecord{u"t"_s, u"A"_s, std::nullopt, true, true}));
    EXPECT_EQ(state.directOrders.value(u"t"_s), titleAt(10));
    TopicViewState snapshotOrders;
    snapshotOrders.closed = 3;
    EXPECT_EQ(state.snapshotOrders.value(u"t"_s), snapshotOrders);
    EXPECT_EQ(state.unsetFields.value(u"t"_s), QSet<QString>{u"emoji"_s});
}

TEST(TopicsState, aSnapshotOfAStateRebuildsTheSameStateElsewhere)
{
    const TopicsState sender = TopicsState::applyOps(
        {op(10, TopicAction::create, u"A"_s, u"⛺"_s), op(12, TopicAction::close),
         sync(11, {snapshotOf(TopicRecord{u"b"_s, u"B"_s}, {}, {u"hidden"_s})})});
    QList<TopicSnapshotEntry> snapshot;
    for (const TopicRecord &topic : sender.topics) {
        snapshot.append(snapshotOf(topic, sender.directOrders.value(topic.id),
                                   sender.unsetFields.value(topic.id),
                                   sender.snapshotOrders.value(topic.id)));
    }
    // The carrier's order 90 must leave no trace. Topic t keeps 10 and 12 through v, b keeps 11
    // through o, and b's hidden stays unset through u; a value falling back to 90 would make the
    // states differ.
    EXPECT_EQ(TopicsState::applyOps({sync(90, snapshot)}), sender);
}

TEST(TopicOpEntries, pendingMessagesAreNumberedAfterTheHighestSeq)
{
    const auto message = [](qint64 seq, std::optional<TopicOp> topicOp, bool pending) {
        Message m;
        m.seq = seq;
        m.payload.topicOp = std::move(topicOp);
        if (pending)
            m.outboxId = u"o"_s + QString::number(seq);
        return m;
    };
    const TopicOp edit{TopicAction::edit, u"t"_s, u"Черновик"_s};
    const TopicOp create{TopicAction::create, u"t"_s, u"A"_s};
    // The highest seq, 7, is not in the first message, so the whole list has to be looked at
    // before that one can get 8. The pending message without an operation uses up 9, which leaves
    // 10 for the last edit.
    const QList<Message> messages{message(0, edit, true), message(7, create, false),
                                  message(0, std::nullopt, true), message(0, edit, true),
                                  message(4, std::nullopt, false)};
    const QList<TopicOpMessage> entries = topicOpEntries(messages);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].entry, (TopicOpEntry{8, edit, false}));
    EXPECT_EQ(entries[1].entry, (TopicOpEntry{7, create, true}));
    EXPECT_EQ(entries[2].entry, (TopicOpEntry{10, edit, false}));
    EXPECT_EQ(entries[2].message, messages[3]);

    const TopicsState state = TopicsState::fromMessages(messages);
    EXPECT_EQ(state.topics[0].title, u"Черновик"_s);
    // The pending edit at 10 holds the title, so the create's confirmed 7 is no longer reported
    // for it; closed still has it.
    EXPECT_FALSE(state.directOrders.value(u"t"_s).title) << "a pending write is not confirmed";
    EXPECT_EQ(state.directOrders.value(u"t"_s).closed, 7);
}

TEST(TopicsState, summariesCountActivityAndUnreadPerVisibleTopic)
{
    // Counts up on each call, so the numbers noted below depend on the order of the calls.
    int nextSeq = 0;
    const auto message = [&nextSeq](std::optional<QString> topic, bool own = false) {
        Message m;
        m.seq = ++nextSeq;
        m.own = own;
        m.payload.topic = std::move(topic);
        return m;
    };
    const auto opOn = [&message](TopicAction action, const QString &id) {
        Message m = message(std::nullopt);
        m.payload.topicOp = TopicOp{action, id, id};
        return m;
    };
    // Elements of a braced list are evaluated left to right, so these take seqs 1 to 5.
    QList<Message> messages{opOn(TopicAction::create, u"A"_s), opOn(TopicAction::create, u"B"_s),
                            opOn(TopicAction::create, u"H"_s), opOn(TopicAction::hide, u"H"_s),
                            opOn(TopicAction::close, u"B"_s)};
    messages << message(u"A"_s);                                 // 6: read by A's cursor
    messages << message(u"H"_s);                                 // 7: hidden, so general; read
    Message reply = message(std::nullopt);                       // 8: follows 6 into A
    reply.payload.replyTo = 6;
    messages << reply;
    messages << message(u"B"_s);                                 // 9
    Message reaction = message(u"A"_s);                          // 10: no activity
    reaction.payload.reaction = ReactionPayload{};
    messages << reaction << message(std::nullopt);               // 11: general
    messages << opOn(TopicAction::create, u"C"_s);               // 12
    Message pending = message(u"B"_s, true);                     // numbered 13, never unread
    pending.seq = 0;
    pending.outboxId = u"o1"_s;
    messages << pending;

    const TopicsState state = TopicsState::withImplicitTopics(messages);
    EXPECT_EQ(state.topicById(u"H"_s)->hidden, true);
    EXPECT_EQ(state.topicById(u""_s), std::nullopt);
    EXPECT_EQ(state.visibleTopics().size(), 3);

    const QMap<QString, qint64> cursors{{u"A"_s, 6}, {u"*"_s, 7}};
    // The cursor of all topics, 7, outranks A's 6, so in A only 8 is unread. Message 7 is read in
    // the general topic, which leaves 11. B has 9 unread, while its own pending message only moves
    // the activity to 13.
    const QList<TopicWithCounts> rows = state.summaries(messages, cursors);
    QStringList order;
    for (const TopicWithCounts &row : rows)
        order << row.topic.id + u":"_s + QString::number(row.lastOrder) + u"/"_s +
                     QString::number(row.unread);
    // Open topics first by latest activity, then the closed one; the general row leads.
    EXPECT_EQ(order, QStringList({u":11/1"_s, u"C:12/0"_s, u"A:8/1"_s, u"B:13/1"_s}));
    EXPECT_EQ(rows[0].topic, generalTopic());
    EXPECT_EQ(rows[0].topic.title, u"Общее"_s);

    // Without topics only the general row remains.
    const QList<Message> plain{message(std::nullopt)};
    // An empty cursor map reads as 0, so the one message is unread. The expected order is its own
    // seq, because the counter has moved on from the messages above.
    EXPECT_EQ(TopicsState().summaries(plain, {}),
              (QList<TopicWithCounts>{{generalTopic(), plain[0].seq, 1}}));
}

} // namespace
} // namespace kiveta

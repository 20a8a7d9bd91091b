/*
 * Decides when a chat's topics are due for a look, whether this device should ask the others for
 * topics it lacks, and which ask from another device it should answer. An ask is a topic op, and
 * its answer is a snapshot, which may be split over several sync messages and counts only when
 * complete. The asking and answering decisions are worked out afresh from the messages passed in,
 * so they depend on confirmation, order and sender. Only the schedule keeps state between calls,
 * per group id.
 */
#include "app/messaging/sync/topic_follow_up.h"

#include "app/chats/topics_state.h"
#include "app/messaging/sync/topic_snapshot.h"

#include <algorithm>
#include <chrono>

namespace kiveta {

namespace {

using namespace std::chrono_literals;

constexpr auto kRecheckDelay = 60s;

bool isSync(const TopicOpMessage &entry)
{
    return entry.entry.op.action == TopicAction::sync;
}

bool isAsk(const TopicOpMessage &entry)
{
    return entry.entry.op.action == TopicAction::ask;
}

template<typename Keep>
QList<TopicOpMessage> filtered(const QList<TopicOpMessage> &entries, Keep keep)
{
    QList<TopicOpMessage> kept;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), keep);
    return kept;
}

QList<TopicOpMessage> confirmedOnly(const QList<TopicOpMessage> &entries)
{
    return filtered(entries, [](const TopicOpMessage &e) { return e.entry.confirmed; });
}

// The kept parts of every complete snapshot, in the order the snapshots were first seen. Of
// each snapshot only parts with the first parts count seen count, and the first copy of each
// part number is kept. Part numbers outside the count never complete a snapshot.
QList<TopicOpEntry> completeSnapshotParts(const QList<TopicOpMessage> &entries)
{
    struct Snapshot
    {
        qint64 parts = 0;
        QHash<qint64, TopicOpEntry> kept{};
    };
    QList<QString> setOrder;
    QHash<QString, Snapshot> snapshots;
    for (const TopicOpMessage &entry : entries) {
        const auto &part = entry.entry.op.part;
        if (!isSync(entry) || !part)
            continue;
        // The first part seen of a set fixes its part count, even if that part's own number is out
        // of range and it is not kept.
        if (!snapshots.contains(part->set)) {
            setOrder.append(part->set);
            snapshots.insert(part->set, Snapshot{part->parts});
        }
        Snapshot &snapshot = snapshots[part->set];
        if (part->parts != snapshot.parts || part->part < 0 || part->part >= snapshot.parts)
            continue;
        if (!snapshot.kept.contains(part->part))
            snapshot.kept.insert(part->part, entry.entry);
    }
    QList<TopicOpEntry> complete;
    for (const QString &set : setOrder) {
        const Snapshot &snapshot = snapshots[set];
        // Kept part numbers are distinct and within 0 to parts - 1, so an equal size means no part
        // is missing.
        if (snapshot.parts <= 0 || snapshot.kept.size() != snapshot.parts)
            continue;
        for (qint64 part = 0; part < snapshot.parts; ++part)
            complete.append(snapshot.kept[part]);
    }
    return complete;
}

QList<TopicOpEntry> opsOf(const QList<TopicOpMessage> &entries)
{
    QList<TopicOpEntry> ops;
    for (const TopicOpMessage &entry : entries)
        ops.append(entry.entry);
    return ops;
}

// A device that joined at seq 10 lacks topics until another device's snapshot is complete from
// confirmed parts above 10. Parts at 11 and 12 of a two-part set are enough; parts at 9 and 11 are
// not, because the first is filtered out.
bool lacksTopicsIn(const QList<TopicOpMessage> &entries, std::optional<qint64> joinedAtSeq,
                   const QString &ownDeviceId)
{
    if (!joinedAtSeq || *joinedAtSeq <= 0)
        return false;
    const QList<TopicOpMessage> fromOthers = filtered(entries, [&](const TopicOpMessage &e) {
        return e.entry.confirmed && e.entry.order > *joinedAtSeq &&
               e.message.senderDeviceId != ownDeviceId;
    });
    return completeSnapshotParts(fromOthers).isEmpty();
}

// The pause grows with the asks already made: after the third it is an hour, from the fourth on a
// day. The caller handles zero asks itself, since zero would fall into the default.
std::chrono::microseconds askPause(qsizetype earlierAsks)
{
    switch (earlierAsks) {
    case 1:
        return 1min;
    case 2:
        return 10min;
    case 3:
        return 1h;
    default:
        return 24h;
    }
}

} // namespace

bool TopicFollowUpSchedule::isDue(const GroupRecord &group, qsizetype stored, Micros now)
{
    if (group.isSolo)
        return false;
    if (stored > 0)
        return true;
    // Inserting the id makes this branch fire once per chat; later calls depend on the recheck
    // time. Solo chats and calls with stored messages return earlier and leave that one turn
    // unused.
    if (group.joinedAtSeq.value_or(0) > 0 && !askedOnce.contains(group.id)) {
        askedOnce.insert(group.id);
        return true;
    }
    const auto it = recheckAt.constFind(group.id);
    // The entry is not removed when it falls due, so the chat stays due until noteLack moves or
    // clears it.
    return it != recheckAt.cend() && now >= *it;
}

void TopicFollowUpSchedule::noteLack(const QString &groupId, bool lacks, Micros now)
{
    if (lacks)
        recheckAt.insert(groupId, now + kRecheckDelay);
    else
        recheckAt.remove(groupId);
}

bool lacksTopics(const QList<Message> &messages, std::optional<qint64> joinedAtSeq,
                 const QString &ownDeviceId)
{
    return lacksTopicsIn(topicOpEntries(messages), joinedAtSeq, ownDeviceId);
}

bool shouldAskTopics(const QList<Message> &messages, std::optional<qint64> joinedAtSeq, Micros now,
                     const QString &ownDeviceId)
{
    const QList<TopicOpMessage> entries = topicOpEntries(messages);
    if (!lacksTopicsIn(entries, joinedAtSeq, ownDeviceId))
        return false;
    // lacksTopicsIn returned true, so joinedAtSeq holds a value here. Confirmed asks from before
    // the join don't lengthen the pause, while an unconfirmed one counts whatever its order.
    const QList<TopicOpMessage> asks = filtered(entries, [&](const TopicOpMessage &e) {
        return isAsk(e) && e.message.senderDeviceId == ownDeviceId &&
               (!e.entry.confirmed || e.entry.order > *joinedAtSeq);
    });
    if (asks.isEmpty())
        return true;
    Micros last = asks.first().message.time;
    for (const TopicOpMessage &ask : asks) {
        // An ask still awaiting confirmation blocks another one, however long ago it was made.
        if (!ask.entry.confirmed)
            return false;
        last = std::max(last, ask.message.time);
    }
    return now >= last + askPause(asks.size());
}

std::optional<TopicOpMessage> pendingTopicAsk(const QList<Message> &messages,
                                              std::optional<qint64> joinedAtSeq,
                                              const QString &ownDeviceId)
{
    const QList<TopicOpMessage> entries = topicOpEntries(messages);
    const auto fromOwnDevice = [&](const TopicOpMessage &e) {
        return e.message.senderDeviceId == ownDeviceId;
    };
    if (lacksTopicsIn(entries, joinedAtSeq, ownDeviceId)) {
        // Its own snapshots may only repeat what it has been missing.
        const QList<TopicOpMessage> known = filtered(confirmedOnly(entries), [&](const auto &e) {
            return !(isSync(e) && fromOwnDevice(e));
        });
        // A device that lacks topics and knows of none from other ops has nothing to answer with.
        if (TopicsState::applyOps(opsOf(known)).isEmpty())
            return std::nullopt;
    }

    // Only the latest ask matters: with asks at 12 and 20, a snapshot at 15 does not answer the
    // one at 20.
    std::optional<TopicOpMessage> ask;
    for (const TopicOpMessage &entry : entries) {
        if (isAsk(entry) && entry.entry.confirmed && !fromOwnDevice(entry) &&
            (!ask || entry.entry.order > ask->entry.order))
            ask = entry;
    }
    if (!ask)
        return std::nullopt;

    const QList<TopicOpMessage> later = filtered(
        entries, [&](const TopicOpMessage &e) { return e.entry.order > ask->entry.order; });
    // This device's own complete snapshot after the ask settles it, even before it is confirmed.
    if (!completeSnapshotParts(filtered(later, fromOwnDevice)).isEmpty())
        return std::nullopt;
    const QList<TopicOpMessage> confirmedLater = confirmedOnly(later);
    QList<TopicOpEntry> answered = completeSnapshotParts(confirmedLater);
    if (answered.isEmpty())
        return ask;

    // Topic changes made after the ask belong to what the asker can already see, so they join the
    // snapshots before the comparison.
    for (const TopicOpMessage &entry : confirmedLater) {
        if (!isSync(entry) && !isAsk(entry))
            answered.append(entry.entry);
    }
    qint64 highest = 0;
    for (const TopicOpEntry &entry : answered)
        highest = std::max(highest, entry.order);
    // Tries out this device's answer without sending it. Its order is one above the highest, so
    // orders 21, 22 and 25 give 26. If applying it changes nothing, the answers already given
    // suffice; if it does, the ask is still open.
    QList<TopicOpEntry> withOwnAnswer = answered;
    withOwnAnswer.append(
        TopicOpEntry{highest + 1,
                     TopicOp{TopicAction::sync,
                             {},
                             {},
                             {},
                             topicSnapshotEntries(TopicsState::fromMessages(messages))},
                     true});
    if (TopicsState::applyOps(answered) == TopicsState::applyOps(withOwnAnswer))
        return std::nullopt;
    return ask;
}

MessagePayload topicAskPayload()
{
    return MessagePayload{.topicOp = TopicOp{TopicAction::ask}, .service = true};
}

} // namespace kiveta

/*
 * Turns a topics state into the sync operations that carry it to another device. Entries are
 * packed greedily in topic order: each joins the last group unless the measured size would then
 * pass the body limit. Parts are numbered at the end, when the number of groups is known.
 */
#include "app/messaging/sync/topic_snapshot.h"

#include "app/model/message_body.h"

namespace kiveta {

namespace {

// Part numbers as wide as any a split can give, so a measured group never grows on sending.
constexpr qint64 kMeasurePart = 999;

} // namespace

QList<TopicSnapshotEntry> topicSnapshotEntries(const TopicsState &state)
{
    QList<TopicSnapshotEntry> entries;
    entries.reserve(state.topics.size());
    for (const TopicRecord &topic : state.topics) {
        // value() gives a default for a topic with nothing recorded, so such a topic still gets
        // its entry.
        entries.append(TopicSnapshotEntry{topic, state.directOrders.value(topic.id),
                                          state.unsetFields.value(topic.id),
                                          state.snapshotOrders.value(topic.id)});
    }
    return entries;
}

QList<TopicOp> splitTopicSnapshot(const TopicsState &state, const QString &setId,
                                  const TopicOpMeasure &measure)
{
    // Starting with one empty group makes an empty state come out as part 0 of 1.
    QList<QList<TopicSnapshotEntry>> groups{{}};
    for (const TopicSnapshotEntry &entry : topicSnapshotEntries(state)) {
        QList<TopicSnapshotEntry> &current = groups.last();
        if (!current.isEmpty()) {
            TopicOp trial{TopicAction::sync,
                          {},
                          {},
                          {},
                          current,
                          TopicSnapshotPart{setId, kMeasurePart, kMeasurePart}};
            trial.snapshot.append(entry);
            // An entry is measured only when the group already holds something, so one too large
            // by itself still gets a part of its own.
            if (measure(trial) > kMaxMessageBodyBytes) {
                groups.append({entry});
                continue;
            }
        }
        current.append(entry);
    }
    QList<TopicOp> ops;
    const qint64 parts = groups.size();
    for (qint64 i = 0; i < parts; ++i) {
        ops.append(
            TopicOp{TopicAction::sync, {}, {}, {}, groups[i], TopicSnapshotPart{setId, i, parts}});
    }
    return ops;
}

} // namespace kiveta

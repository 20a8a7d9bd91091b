#pragma once
// The topics of one chat, with the per-topic values a topic snapshot carries to other devices.

#include "app/model/topic_record.h"
#include "app/model/topic_view_state.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kiveta {

struct Message;
struct TopicOpEntry;

struct TopicsState
{
    // In the order the topics were first seen; ids are unique.
    QList<TopicRecord> topics{};
    // Topic id to the orders of its confirmed values written by topic operations.
    QHash<QString, TopicViewState> directOrders{};
    // Topic id to the names of the fields never written.
    QHash<QString, QSet<QString>> unsetFields{};
    // Topic id to the orders of its confirmed values that came from a snapshot.
    QHash<QString, TopicViewState> snapshotOrders{};

    // Replays the operations by order number. Each field keeps its latest write: a value set by
    // an operation always beats one that came from a snapshot, and between two of one kind the
    // higher order wins. Snapshots carried by any operation add or update the topics they list.
    static TopicsState applyOps(QList<TopicOpEntry> entries);
    static TopicsState fromMessages(const QList<Message> &messages);
    // fromMessages, with the topics that messages name by a hint but no operation created put
    // first (in the order first named, each with the last hint given for it).
    static TopicsState withImplicitTopics(const QList<Message> &messages);

    // The topic of each message, in order: its payload's topic when that exists and is not
    // hidden, else the general topic (""); a message without a topic field that replies to a
    // message walked before takes that message's topic.
    QStringList topicIdsFor(const QList<Message> &messages) const;

    bool isEmpty() const { return topics.isEmpty(); }
    bool operator==(const TopicsState &) const = default;
};

} // namespace kiveta

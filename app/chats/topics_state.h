#pragma once
// The topics of one chat, with the per-topic values a topic snapshot carries to other devices.

#include "app/model/topic_record.h"
#include "app/model/topic_view_state.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kiveta {

struct Message;
struct TopicOpEntry;

// One row of a chat's topic list.
struct TopicWithCounts
{
    TopicRecord topic{};
    // The order number of the topic's latest activity; 0 for none.
    qint64 lastOrder = 0;
    int unread = 0;

    bool operator==(const TopicWithCounts &) const = default;
};

// The fixed record of the general topic ("" id), where messages of no visible topic belong.
TopicRecord generalTopic();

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

    // None for no id, the empty id or a topic not listed.
    std::optional<TopicRecord> topicById(const std::optional<QString> &id) const;
    QList<TopicRecord> visibleTopics() const;
    // The general topic's row, then the visible topics' rows, open ones first, each group by
    // latest activity. A plain message from someone else counts as unread when its order is
    // above both its topic's cursor and the cursor of all topics ("*"); a topic operation
    // counts as activity of its topic.
    QList<TopicWithCounts> summaries(const QList<Message> &messages,
                                     const QMap<QString, qint64> &cursors) const;

    bool isEmpty() const { return topics.isEmpty(); }
    bool operator==(const TopicsState &) const = default;
};

} // namespace kiveta

#pragma once
// The topics of one chat, with the per-topic values a topic snapshot carries to other devices.

#include "app/chats/topic_record.h"
#include "app/chats/topic_view_state.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kiveta {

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

    bool isEmpty() const { return topics.isEmpty(); }
    bool operator==(const TopicsState &) const = default;
};

} // namespace kiveta

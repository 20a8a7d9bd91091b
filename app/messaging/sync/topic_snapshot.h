#pragma once
// A chat's topics as "sync" topic operations, split so that each fits one service message.

#include "app/chats/topics_state.h"
#include "app/model/payload_kinds.h"

#include <QList>
#include <QString>

#include <functional>

namespace kiveta {

// The encoded size of a service payload carrying the operation.
using TopicOpMeasure = std::function<qsizetype(const TopicOp &)>;

// One entry per topic, in the state's order, with the topic's three snapshot values.
QList<TopicSnapshotEntry> topicSnapshotEntries(const TopicsState &state);
// The parts of one snapshot under setId, in order; a state without topics gives one empty part.
QList<TopicOp> splitTopicSnapshot(const TopicsState &state, const QString &setId,
                                  const TopicOpMeasure &measure);

} // namespace kiveta

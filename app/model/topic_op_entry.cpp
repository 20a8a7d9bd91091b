#include "app/model/topic_op_entry.h"

#include <algorithm>

namespace kiveta {

QList<TopicOpMessage> topicOpEntries(const QList<Message> &messages)
{
    qint64 highestSeq = 0;
    for (const Message &message : messages) {
        if (!message.outboxId)
            highestSeq = std::max(highestSeq, message.seq);
    }
    QList<TopicOpMessage> entries;
    qint64 pending = 0;
    for (const Message &message : messages) {
        const bool confirmed = !message.outboxId;
        const qint64 order = confirmed ? message.seq : highestSeq + ++pending;
        if (message.payload.topicOp)
            entries.append(TopicOpMessage{{order, *message.payload.topicOp, confirmed}, message});
    }
    return entries;
}

} // namespace kiveta

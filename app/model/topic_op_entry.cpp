/*
 * Numbers a list of messages and picks out its topic operations, placing those still in the outbox
 * after every message that already has a seq.
 */
#include "app/model/topic_op_entry.h"

#include <algorithm>

namespace kiveta {

QList<qint64> orderNumbersOf(const QList<Message> &messages)
{
    // Found in a pass of its own: with seqs 5 and 9, two outbox messages get 10 and 11 wherever
    // they stand in the list.
    qint64 highestSeq = 0;
    for (const Message &message : messages) {
        if (!message.outboxId)
            highestSeq = std::max(highestSeq, message.seq);
    }
    QList<qint64> orders;
    orders.reserve(messages.size());
    qint64 pending = 0;
    for (const Message &message : messages)
        orders.append(message.outboxId ? highestSeq + ++pending : message.seq);
    return orders;
}

QList<TopicOpMessage> topicOpEntries(const QList<Message> &messages)
{
    const QList<qint64> orders = orderNumbersOf(messages);
    QList<TopicOpMessage> entries;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Message &message = messages[i];
        if (message.payload.topicOp)
            entries.append(
                TopicOpMessage{{orders[i], *message.payload.topicOp, !message.outboxId}, message});
    }
    return entries;
}

} // namespace kiveta

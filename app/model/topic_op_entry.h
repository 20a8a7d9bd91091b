#pragma once
// The topic operations among a chat's messages, each with the order number that decides which
// write of a topic field wins.

#include "app/model/message.h"
#include "app/model/payload_kinds.h"

#include <QList>

namespace kiveta {

struct TopicOpEntry
{
    // The seq of a confirmed message; a pending one is numbered after the highest seq.
    qint64 order = 0;
    TopicOp op{};
    bool confirmed = true; // false while the carrying message waits in the outbox

    bool operator==(const TopicOpEntry &) const = default;
};

struct TopicOpMessage
{
    TopicOpEntry entry{};
    Message message{};

    bool operator==(const TopicOpMessage &) const = default;
};

// The order number of each message, in list order: a confirmed message's seq; the k-th pending
// message of the list gets the highest seq of the list plus k.
QList<qint64> orderNumbersOf(const QList<Message> &messages);
// One element per message that carries a topic operation, in message order.
QList<TopicOpMessage> topicOpEntries(const QList<Message> &messages);

} // namespace kiveta

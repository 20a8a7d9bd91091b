#pragma once
// How many of a chat's messages count as read: the server's message count less the messages of
// others after the topic cursors. Only the messages after the smallest cursor that can apply are
// needed, so a long chat read far enough needs no more than its newest messages.

#include "app/model/message.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace kiveta {

// Topic key ("" the general topic, "*" every topic) to the seq read up to.
using TopicCursors = QMap<QString, qint64>;

// The topic's entry (at least 0), raised to the "*" entry when that is larger.
qint64 cursorForTopic(const TopicCursors &cursors, const QString &topicId);
bool containsGeneralTopic(const TopicCursors &cursors);

struct ReadCountInput
{
    QList<Message> messages{};
    // The group's joinedAtSeq, messageCount and messageSeq.
    std::optional<qint64> joinedAtSeq{};
    qint64 messageCount = 0;
    std::optional<qint64> messageSeq{};
    TopicCursors cursors{};
};

struct ReadCount
{
    // None while it cannot be computed.
    std::optional<qint64> count{};
    // The local history lacks messages after `neededAfter`; none when nothing is missing or the
    // count cannot be computed for another reason.
    bool missingHistory = false;
    qint64 neededAfter = 0;
};

ReadCount computeReadCount(const ReadCountInput &input);

} // namespace kiveta

#pragma once
// Topics of a chat live only in its messages, so a device that joined after the start misses
// the older ones. It asks with a service message; a device that knows them answers with a
// snapshot. These are the decisions of both sides, as pure functions over one chat's messages
// (history followed by the outbox).

#include "app/core/local_time.h"
#include "app/crypto/group_record.h"
#include "app/model/message.h"
#include "app/model/topic_op_entry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kiveta {

// When to look at a chat's topics again after a fetch of it.
struct TopicFollowUpSchedule
{
    // Late-joined groups looked at once this session even without new messages.
    QSet<QString> askedOnce{};
    // Groups that still lacked their topics, with when to look again.
    QHash<QString, Micros> recheckAt{};

    // After a fetch that stored `stored` messages. Marks a late-joined group as looked at.
    bool isDue(const GroupRecord &group, qsizetype stored, Micros now);
    // Keeps a group that lacks its topics looking again a minute later.
    void noteLack(const QString &groupId, bool lacks, Micros now);
};

// The device joined after the start and no other device has sent it a whole snapshot since.
bool lacksTopics(const QList<Message> &messages, std::optional<qint64> joinedAtSeq,
                 const QString &ownDeviceId);
// It lacks the topics, has no ask of its own in the outbox, and its last ask is older than the
// pause, which grows with the number of asks: 1 min, 10 min, 1 h, then 24 h.
bool shouldAskTopics(const QList<Message> &messages, std::optional<qint64> joinedAtSeq, Micros now,
                     const QString &ownDeviceId);
// The newest ask of another device when this device's answer would still tell the asker
// something: it has not answered since, and the snapshots sent since do not give its topics.
std::optional<TopicOpMessage> pendingTopicAsk(const QList<Message> &messages,
                                              std::optional<qint64> joinedAtSeq,
                                              const QString &ownDeviceId);

// A service message with an empty "ask" topic operation and nothing else.
MessagePayload topicAskPayload();

} // namespace kiveta

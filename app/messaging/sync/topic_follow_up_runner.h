#pragma once
// The sync engine's part that acts on the topic decisions of topic_follow_up.h after a fetch:
// asks for a chat's topics while this device lacks them, and answers another device's ask with
// a snapshot after a short wait, one answer per chat at a time.

#include "app/messaging/sync/outbox_sender.h"
#include "app/messaging/sync/sync_context.h"
#include "app/messaging/sync/topic_follow_up.h"

#include <QCoro/QCoroTask>
#include <QRandomGenerator>
#include <QSet>

#include <chrono>
#include <memory>

namespace kiveta {

// Lives among the engine's parts, which its calls keep alive.
class TopicFollowUpRunner
{
public:
    TopicFollowUpRunner(SyncContext &context, OutboxSender &sender);

    // After a fetch that stored `count` messages: starts a follow-up on its own when one is due.
    static void afterFetch(std::shared_ptr<TopicFollowUpRunner> self, const GroupRecord &group,
                           qint64 count);
    // Never fails.
    static QCoro::Task<void> topicFollowUp(std::shared_ptr<TopicFollowUpRunner> self,
                                           GroupRecord group);
    // The chat's topics as a snapshot; nothing for a notes chat.
    static QCoro::Task<void> answerTopicAsk(std::shared_ptr<TopicFollowUpRunner> self,
                                            GroupRecord group);
    // The extra payloads, then the chat's topics in as many parts as they need, stored together.
    static QCoro::Task<void> sendTopicSnapshot(std::shared_ptr<TopicFollowUpRunner> self,
                                               GroupRecord group,
                                               QList<MessagePayload> extraPayloads);

private:
    std::chrono::milliseconds answerDelay();

    SyncContext &m_context;
    OutboxSender &m_sender;
    TopicFollowUpSchedule m_schedule;
    // Groups whose answer to an ask for topics is being prepared: one at a time.
    QSet<QString> m_answering;
    QRandomGenerator m_askRandom = QRandomGenerator::securelySeeded();
};

} // namespace kiveta

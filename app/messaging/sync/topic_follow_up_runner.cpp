/*
 * Acts on a chat's topic decisions once a fetch is over. A fetch that is due starts a detached
 * follow-up, which reads the history and the outbox, may send an ask, and records whether the
 * topics are still missing. When another device's ask is pending, it waits a random time, looks
 * again and sends a snapshot. The schedule and the set of groups being answered live in the runner
 * and are shared by its follow-ups. Each coroutine takes a shared pointer to the runner, because
 * the work outlives the call that began it.
 */
#include "app/messaging/sync/topic_follow_up_runner.h"

#include "app/chats/topics_state.h"
#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"
#include "app/messaging/outbox/message_id.h"
#include "app/messaging/sync/topic_snapshot.h"
#include "app/model/message_body.h"

#include <QCoro/QCoroTimer>

namespace kiveta {

namespace {

MessagePayload servicePayload(const TopicOp &op)
{
    return MessagePayload{.topicOp = op, .service = true};
}

} // namespace

TopicFollowUpRunner::TopicFollowUpRunner(SyncContext &context, OutboxSender &sender)
    : m_context(context)
    , m_sender(sender)
{}

void TopicFollowUpRunner::afterFetch(std::shared_ptr<TopicFollowUpRunner> self,
                                     const GroupRecord &group, qint64 count)
{
    // isDue also marks a late-joined group as looked at, so it is asked once per fetch and not as
    // a mere test.
    if (self->m_schedule.isDue(group, count, nowMicros()))
        spawnGuarded(topicFollowUp(self, group), CrashSource::sync);
}

QCoro::Task<void> TopicFollowUpRunner::sendTopicSnapshot(std::shared_ptr<TopicFollowUpRunner> self,
                                                         GroupRecord group,
                                                         QList<MessagePayload> extraPayloads)
{
    const std::shared_ptr<OutboxSender> sender = partOf(self, self->m_sender);
    const std::shared_ptr<SyncContext> context = partOf(self, self->m_context);
    const TopicsState topics =
        TopicsState::fromMessages(co_await SyncContext::messagesOf(context, group.id));
    const TopicOpMeasure measure = [](const TopicOp &op) {
        return encodeMessagePayload(servicePayload(op)).size();
    };
    QList<MessagePayload> payloads = std::move(extraPayloads);
    // One random set id covers all the parts of this snapshot. Parts under different ids do not
    // add up to a whole one for the receiver.
    for (const TopicOp &part : splitTopicSnapshot(topics, randomMessageId(), measure))
        payloads.append(servicePayload(part));
    const QList<OutboxEntry> entries =
        co_await OutboxSender::prepareMany(sender, group, std::move(payloads));
    for (const OutboxEntry &entry : entries)
        co_await OutboxSender::sendEntry(sender, entry, false);
}

QCoro::Task<void> TopicFollowUpRunner::answerTopicAsk(std::shared_ptr<TopicFollowUpRunner> self,
                                                      GroupRecord group)
{
    if (group.isSolo)
        co_return;
    QList<MessagePayload> noExtras;
    co_await sendTopicSnapshot(self, std::move(group), std::move(noExtras));
}

std::chrono::milliseconds TopicFollowUpRunner::answerDelay()
{
    if (m_context.setup.topicAnswerDelay)
        return m_context.setup.topicAnswerDelay();
    // bounded(6000) gives 0 to 5999, so the wait is 2000 to 7999 ms. The spread lets one device
    // answer before the others look again.
    return std::chrono::milliseconds(2000 + m_askRandom.bounded(6000));
}

QCoro::Task<void> TopicFollowUpRunner::topicFollowUp(std::shared_ptr<TopicFollowUpRunner> self,
                                                     GroupRecord group)
{
    const std::shared_ptr<SyncContext> context = partOf(self, self->m_context);
    const std::shared_ptr<OutboxSender> sender = partOf(self, self->m_sender);
    const QString deviceId = context->setup.ownDeviceId;
    bool answer = false;
    std::exception_ptr failure;
    try {
        const QList<Message> messages = co_await SyncContext::messagesOf(context, group.id);
        const Micros now = nowMicros();
        if (shouldAskTopics(messages, group.joinedAtSeq, now, deviceId)) {
            MessagePayload ask = topicAskPayload();
            std::function<void()> noCallback;
            try {
                co_await OutboxSender::send(sender, group, std::move(ask), std::move(noCallback));
            } catch (...) {
                // A failed ask is made again at the next look; a refused one is on record.
            }
        }
        // The list read before the ask is still good here, since sending an ask does not bring the
        // topics.
        self->m_schedule.noteLack(group.id, lacksTopics(messages, group.joinedAtSeq, deviceId),
                                  now);
        answer = pendingTopicAsk(messages, group.joinedAtSeq, deviceId) &&
                 !self->m_answering.contains(group.id);
    } catch (...) {
        failure = std::current_exception();
    }
    // C++ forbids co_await inside a catch block, so the exception is carried out of it and logged
    // here.
    if (failure)
        co_await CrashLog().recordError(failure, CrashSource::sync);
    if (!answer)
        co_return;
    // Nothing suspends between the check of this set and the insert, as a failure leaves answer
    // false, so two follow-ups of one group cannot both get here.
    self->m_answering.insert(group.id);
    try {
        co_await QCoro::sleepFor(self->answerDelay());
        // Another device's answer may have come in meanwhile.
        const QList<Message> again = co_await SyncContext::messagesOf(context, group.id);
        if (pendingTopicAsk(again, group.joinedAtSeq, deviceId))
            co_await answerTopicAsk(self, group);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a failure too; a group left in the set would get no further answers from this
    // runner.
    self->m_answering.remove(group.id);
    if (failure)
        co_await CrashLog().recordError(failure, CrashSource::sync);
}

} // namespace kiveta

/*
 * Forwards each public call to the part that does the work, passing a shared pointer to that part
 * which owns the whole State. Calls in flight therefore keep all the parts alive together, even
 * after the engine object is gone. The parts share one SyncContext and reach each other through
 * two callbacks set up in State: the sender can start a fetch, and the fetcher reports to the
 * topic follow-up. Calls with Queued in their name, and the flush of all outboxes, take the
 * group's queue here; the others go straight to the part.
 */
#include "app/messaging/sync/sync_engine.h"

#include "app/messaging/sync/author_attribution.h"
#include "app/messaging/sync/topic_follow_up_runner.h"

namespace kiveta {

// The parts of one engine, wired to each other: a send's held-back message is stored by a
// fetch, and every fetch may be followed up for the chat's topics.
struct SyncEngine::State : std::enable_shared_from_this<SyncEngine::State>
{
    // The callbacks capture this without owning it and must not run during construction: topics
    // does not exist yet when the fetcher receives its callback, and shared_from_this works only
    // once make_shared has finished. A callback that owned the State would keep it alive forever,
    // as the State holds the parts that hold the callbacks.
    explicit State(SyncEngineSetup setup)
        : context(std::move(setup))
        , attribution(context)
        , sender(context, [this](GroupRecord group) { return fetchGroup(std::move(group)); })
        , fetcher(context, attribution,
                  [this](const GroupRecord &group, qint64 count) {
                      TopicFollowUpRunner::afterFetch(part(topics), group, count);
                  })
        , topics(context, sender)
    {}

    // Members are built in this order and destroyed in reverse. The context comes first because
    // the parts are constructed with it, and sender comes before topics, which is constructed with
    // it too.
    SyncContext context;
    AuthorAttribution attribution;
    OutboxSender sender;
    HistoryFetcher fetcher;
    TopicFollowUpRunner topics;

    // Called only from the parts' calls, which hold the engine.
    template<typename Part>
    std::shared_ptr<Part> part(Part &which)
    {
        return partOf(shared_from_this(), which);
    }

    // The way in for both the sender's callback and the public fetchGroup, so the two run the same
    // fetch.
    QCoro::Task<qint64> fetchGroup(GroupRecord group)
    {
        return HistoryFetcher::fetchGroup(part(fetcher), std::move(group));
    }
};

// Must be created as a shared_ptr, since part() calls shared_from_this, which throws for an object
// no shared_ptr owns.
SyncEngine::SyncEngine(SyncEngineSetup setup)
    : m_state(std::make_shared<State>(std::move(setup)))
{}

SyncEngine::~SyncEngine() = default;

// The reference points into the State, so a listener must not keep it past the engine's lifetime.
const SyncEngineEvents &SyncEngine::events() const
{
    return m_state->context.events;
}

QSet<QString> SyncEngine::goneGroups() const
{
    return m_state->context.goneGroups;
}

// Not a coroutine itself: the sender's task starts during this call, so the order of calls counts,
// not the order in which the returned tasks are awaited.
QCoro::Task<void> SyncEngine::send(GroupRecord group, MessagePayload payload,
                                   std::function<void()> onQueued)
{
    return OutboxSender::send(m_state->part(m_state->sender), std::move(group), std::move(payload),
                              std::move(onQueued));
}

// The creation time is taken here, at the moment of the call, and not when the encryption ends.
QCoro::Task<OutboxEntry> SyncEngine::prepareOutgoing(GroupRecord group, MessagePayload payload)
{
    return OutboxSender::prepareOutgoing(m_state->part(m_state->sender), std::move(group),
                                         std::move(payload), nowMicros());
}

QCoro::Task<QList<OutboxEntry>> SyncEngine::prepareMany(GroupRecord group,
                                                        QList<MessagePayload> payloads)
{
    return OutboxSender::prepareMany(m_state->part(m_state->sender), std::move(group),
                                     std::move(payloads));
}

QCoro::Task<DeliveryState> SyncEngine::sendEntry(OutboxEntry entry, bool force)
{
    return OutboxSender::sendEntry(m_state->part(m_state->sender), std::move(entry), force);
}

QCoro::Task<void> SyncEngine::markSent(OutboxEntry entry, Micros receivedAt, qint64 seq)
{
    return OutboxSender::markSent(m_state->part(m_state->sender), std::move(entry), receivedAt,
                                  seq);
}

QCoro::Task<void> SyncEngine::recordSendFailure(OutboxEntry entry, bool permanent, QString reason)
{
    return OutboxSender::recordSendFailure(m_state->part(m_state->sender), std::move(entry),
                                           permanent, std::move(reason));
}

// The task may wait behind others of the group, so it captures the sender pointer by value; that
// pointer keeps the State alive until the task has run. The unqueued flushGroup is called inside,
// because waiting there for the same group's queue would be waiting for itself.
QCoro::Task<qint64> SyncEngine::flushGroupQueued(QString groupId)
{
    std::function<QCoro::Task<qint64>()> task = [sender = m_state->part(m_state->sender), groupId] {
        return OutboxSender::flushGroup(sender, groupId);
    };
    return runInGroupQueue<qint64>(groupId, std::move(task));
}

// The list read here only serves to find the groups; each flush is given just the group id. Groups
// are taken one after another in the order of their first entry, each in its own queue. Entries of
// groups A, B, A give the flushes A and B, and if these deliver 2 and 0 the result is 2.
QCoro::Task<qint64> SyncEngine::flushAllOutboxes()
{
    const std::shared_ptr<OutboxSender> sender = m_state->part(m_state->sender);
    const QList<OutboxEntry> entries = co_await m_state->context.store().outboxEntries();
    QStringList groups;
    for (const OutboxEntry &entry : entries)
        if (!groups.contains(entry.groupId))
            groups.append(entry.groupId);
    qint64 done = 0;
    for (const QString &groupId : groups) {
        std::function<QCoro::Task<qint64>()> task = [sender, groupId] {
            return OutboxSender::flushGroup(sender, groupId);
        };
        done += co_await runInGroupQueue<qint64>(groupId, std::move(task));
    }
    co_return done;
}

QCoro::Task<qint64> SyncEngine::fetchGroup(GroupRecord group)
{
    return m_state->fetchGroup(std::move(group));
}

QCoro::Task<FetchPageResult> SyncEngine::fetchPage(GroupRecord group, CommitFeed &commits)
{
    return HistoryFetcher::fetchPage(m_state->part(m_state->fetcher), std::move(group), commits);
}

QCoro::Task<Message> SyncEngine::decryptAndCheck(GroupRecord group, ServerMessage message,
                                                 std::optional<Message> ownFallback)
{
    const std::shared_ptr<HistoryFetcher> fetcher = m_state->part(m_state->fetcher);
    const HistoryFetcher::Decrypted result = co_await HistoryFetcher::decrypt(
        fetcher, std::move(group), std::move(message), std::move(ownFallback));
    co_return result.message;
}

QCoro::Task<qint64> SyncEngine::retryUndecrypted(GroupRecord group)
{
    return HistoryFetcher::retryUndecrypted(m_state->part(m_state->fetcher), std::move(group));
}

// For callers outside the group's queue. A task already running in that queue must use
// syncDeletions instead, because awaiting this one would leave it waiting for its own end.
QCoro::Task<qint64> SyncEngine::syncDeletionsQueued(QString groupId)
{
    std::function<QCoro::Task<qint64>()> task = [fetcher = m_state->part(m_state->fetcher),
                                                 groupId] {
        return HistoryFetcher::syncDeletions(fetcher, groupId);
    };
    return runInGroupQueue<qint64>(groupId, std::move(task));
}

QCoro::Task<qint64> SyncEngine::syncDeletions(QString groupId)
{
    return HistoryFetcher::syncDeletions(m_state->part(m_state->fetcher), std::move(groupId));
}

QCoro::Task<QList<qint64>> SyncEngine::pendingDeletes(QString groupId, QList<qint64> seqs)
{
    return HistoryFetcher::pendingDeletes(m_state->part(m_state->fetcher), std::move(groupId),
                                          std::move(seqs));
}

void SyncEngine::markGroupGone(const QString &groupId)
{
    m_state->context.markGroupGone(groupId);
}

// The id is removed before the signal, so a listener that reads goneGroups sees the new state. For
// a group that was not marked gone, remove returns false and nothing is announced.
void SyncEngine::clearGroupGone(const QString &groupId)
{
    if (m_state->context.goneGroups.remove(groupId))
        emit m_state->context.events.groupGone(groupId);
}

QCoro::Task<MemberProof> SyncEngine::authorProof(GroupRecord group, QString deviceId)
{
    const std::shared_ptr<AuthorAttribution> attribution = m_state->part(m_state->attribution);
    // The group is a by-value parameter and so lives in the coroutine's frame, which keeps the
    // member reference valid across the await.
    for (const MemberRecord &member : group.members) {
        if (member.deviceId == deviceId) {
            const MemberProof proof = co_await AuthorAttribution::memberProof(attribution, member);
            co_return proof;
        }
    }
    // A device missing from the member list is answered without asking the attribution.
    co_return MemberProof::broken;
}

QCoro::Task<QList<Message>> SyncEngine::messagesOf(QString groupId)
{
    // The context is handed over like any other part, so reading the history also holds the whole
    // State.
    return SyncContext::messagesOf(m_state->part(m_state->context), std::move(groupId));
}

QCoro::Task<void> SyncEngine::topicFollowUp(GroupRecord group)
{
    return TopicFollowUpRunner::topicFollowUp(m_state->part(m_state->topics), std::move(group));
}

QCoro::Task<void> SyncEngine::answerTopicAsk(GroupRecord group)
{
    return TopicFollowUpRunner::answerTopicAsk(m_state->part(m_state->topics), std::move(group));
}

QCoro::Task<void> SyncEngine::sendTopicSnapshot(GroupRecord group,
                                                QList<MessagePayload> extraPayloads)
{
    return TopicFollowUpRunner::sendTopicSnapshot(m_state->part(m_state->topics), std::move(group),
                                                  std::move(extraPayloads));
}

// Stands for the store in the queue key. Two engines with the same outbox path use the same key
// for group "g1", so a task of the second waits for those of the first.
QString SyncEngine::queueStoreKey() const
{
    return m_state->context.store().outboxPath();
}

} // namespace kiveta

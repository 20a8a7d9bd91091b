#include "app/messaging/sync/sync_context.h"

#include "app/core/crash_log.h"

namespace kiveta {

namespace {

QCoro::Task<qint64> applyAll(CommitFeed &feed)
{
    qint64 applied = 0;
    try {
        while (co_await feed.next())
            ++applied;
    } catch (...) {
        // A commit that does not apply ends the catch-up; the fetch that needs it records why.
    }
    co_return applied;
}

} // namespace

SyncGroupQueues &syncGroupQueues()
{
    static SyncGroupQueues queues;
    return queues;
}

void SyncContext::markGroupGone(const QString &groupId)
{
    if (goneGroups.contains(groupId))
        return;
    goneGroups.insert(groupId);
    emit events.groupGone(groupId);
}

bool SyncContext::isNewLogKey(std::map<QString, QString> &last, const QString &groupId,
                              const QString &key)
{
    const auto found = last.find(groupId);
    if (found != last.end() && found->second == key)
        return false;
    last[groupId] = key;
    return true;
}

QCoro::Task<void> SyncContext::logDecrypt(QString text)
{
    co_await CrashLog().reportError(std::move(text), CrashSource::decrypt);
}

QCoro::Task<std::optional<qint64>> SyncContext::epochNow(std::shared_ptr<SyncContext> self,
                                                         QByteArray mlsGroupId)
{
    std::optional<qint64> epoch;
    try {
        epoch = qint64(co_await self->mls().epochOf(std::move(mlsGroupId)));
    } catch (...) {
        // A group the native core does not hold has no epoch, which is what none tells.
    }
    co_return epoch;
}

QCoro::Task<std::optional<GroupRecord>> SyncContext::groupFor(std::shared_ptr<SyncContext> self,
                                                              QString groupId)
{
    if (const auto known = self->knownGroups.find(groupId); known != self->knownGroups.end()) {
        std::optional<GroupRecord> group = known->second;
        co_return group;
    }
    if (!self->setup.getGroup)
        co_return std::nullopt;
    std::optional<GroupRecord> fetched;
    try {
        fetched.emplace(co_await self->setup.getGroup(groupId));
    } catch (...) {
        // Unreachable or refused: the caller goes on without the record and asks again next time.
    }
    if (fetched)
        self->knownGroups[groupId] = *fetched;
    co_return fetched;
}

QCoro::Task<void> SyncContext::drainCommits(std::shared_ptr<SyncContext> self, GroupRecord group)
{
    if (!self->setup.runWithPendingCommits)
        co_return;
    SyncEngineSetup::CommitTask apply = [](CommitFeed &feed) -> QCoro::Task<qint64> {
        return applyAll(feed);
    };
    try {
        co_await self->setup.runWithPendingCommits(group, std::move(apply));
    } catch (...) {
        // Not caught up: the post that follows meets the server's later epoch and handles it.
    }
}

QCoro::Task<QList<Message>> SyncContext::messagesOf(std::shared_ptr<SyncContext> self,
                                                    QString groupId)
{
    QList<Message> messages = co_await self->store().readPage(groupId);
    const QList<OutboxEntry> pending = co_await self->store().outboxEntries(groupId);
    for (const OutboxEntry &entry : pending)
        messages.append(Message::fromOutboxEntry(entry, self->setup.ownDeviceId));
    co_return messages;
}

} // namespace kiveta

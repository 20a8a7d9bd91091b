#include "app/messaging/sync_engine.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_id.h"

#include <map>

namespace kiveta {

namespace {

using QueueTails = std::map<QString, std::map<QString, std::shared_ptr<ChainLink>>>;

QueueTails &queueTails()
{
    static QueueTails tails;
    return tails;
}

// Reactions, edits, topic operations and pins change other messages and never notify.
bool postsSilently(const MessagePayload &payload)
{
    return payload.reaction || payload.edit || payload.topicOp || payload.pin || payload.service;
}

QStringList storageKeysOf(const MessagePayload &payload)
{
    QStringList keys;
    for (const AttachmentRecord &file : payload.files)
        keys.append(file.storageKey);
    return keys;
}

Micros microsOf(const QDateTime &at, Micros fallback)
{
    if (!at.isValid())
        return fallback;
    return fromMillis(at.toMSecsSinceEpoch());
}

// The outbox has no entry of that id any more (sent or dropped meanwhile).
bool isGoneEntry(const CoreError &error)
{
    return error.message.contains(QStringLiteral("not found"));
}

} // namespace

struct SyncEngine::State
{
    explicit State(SyncEngineSetup setup_)
        : setup(std::move(setup_))
    {}

    SyncEngineSetup setup;
    SyncEngineEvents events;
    QSet<QString> goneGroups;
    // Entries being posted now, and entries that left the outbox during this session: neither is
    // posted again by a flush that listed them earlier.
    QSet<QString> inFlight;
    QSet<QString> settled;
    // The last record seen of each group, for the re-encryption of entries of older epochs.
    std::map<QString, GroupRecord> knownGroups;

    const MlsClient &mls() const { return *setup.mlsClient; }
    const AccountMessageStore &store() const { return setup.messageStore; }

    void markGroupGone(const QString &groupId)
    {
        if (goneGroups.contains(groupId))
            return;
        goneGroups.insert(groupId);
        emit events.groupGone(groupId);
    }

    static QCoro::Task<OutboxEntry> prepareOutgoing(std::shared_ptr<State> self, GroupRecord group,
                                                    MessagePayload payload, Micros created)
    {
        self->knownGroups[group.id] = group;
        const MessagePayload fitted = fitPayloadSize(payload);
        const EncryptedMessage encrypted =
            co_await self->mls().encrypt(group.mlsGroupId, encodeMessagePayload(fitted));
        OutboxEntry entry;
        entry.id = randomMessageId();
        entry.groupId = group.id;
        entry.epoch = qint64(encrypted.epoch);
        entry.generation = qint64(encrypted.generation);
        entry.created = created;
        entry.payload = fitted;
        entry.held = false;
        entry.ciphertext = encrypted.ciphertext;
        co_return entry;
    }

    static QCoro::Task<std::optional<GroupRecord>> groupFor(std::shared_ptr<State> self,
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
        }
        if (fetched)
            self->knownGroups[groupId] = *fetched;
        co_return fetched;
    }

    // Brings the group up to the server's commits; a failure leaves it where it is.
    static QCoro::Task<void> drainCommits(std::shared_ptr<State> self, GroupRecord group)
    {
        if (!self->setup.runWithPendingCommits)
            co_return;
        SyncEngineSetup::CommitTask apply = [](CommitFeed &feed) -> QCoro::Task<qint64> {
            return applyAll(feed);
        };
        try {
            co_await self->setup.runWithPendingCommits(group, std::move(apply));
        } catch (...) {
        }
    }

    static QCoro::Task<qint64> applyAll(CommitFeed &feed)
    {
        qint64 applied = 0;
        try {
            while (co_await feed.next())
                ++applied;
        } catch (...) {
        }
        co_return applied;
    }

    // An entry encrypted for an epoch the group has left would be unreadable for members who
    // joined since: it is encrypted again for the current epoch under a new id, keeping its
    // creation time, and replaces the old entry in the outbox.
    static QCoro::Task<std::optional<OutboxEntry>> renewedIfBehind(std::shared_ptr<State> self,
                                                                   OutboxEntry entry)
    {
        const std::optional<GroupRecord> group = co_await groupFor(self, entry.groupId);
        if (!group)
            co_return std::nullopt;
        std::optional<qint64> epoch;
        try {
            epoch = qint64(co_await self->mls().epochOf(group->mlsGroupId));
        } catch (...) {
        }
        if (!epoch || *epoch <= entry.epoch)
            co_return std::nullopt;
        OutboxEntry renewed = co_await prepareOutgoing(self, *group, entry.payload, entry.created);
        co_await self->store().appendOutbox(renewed);
        co_await self->store().removeOutboxEntry(entry.id);
        self->settled.insert(entry.id);
        co_return renewed;
    }

    static QCoro::Task<DeliveryState> sendEntry(std::shared_ptr<State> self, OutboxEntry entry,
                                                bool force)
    {
        if (entry.held && !force)
            co_return DeliveryState::waiting;
        if (self->inFlight.contains(entry.id) || self->settled.contains(entry.id))
            co_return DeliveryState::waiting;
        QStringList claimed{entry.id};
        self->inFlight.insert(entry.id);
        std::optional<DeliveryState> result;
        std::exception_ptr error;
        try {
            result = co_await deliver(self, entry, claimed);
        } catch (...) {
            error = std::current_exception();
        }
        for (const QString &id : claimed)
            self->inFlight.remove(id);
        if (error)
            std::rethrow_exception(error);
        co_return *result;
    }

    static QCoro::Task<DeliveryState> deliver(std::shared_ptr<State> self, OutboxEntry entry,
                                              QStringList &claimed)
    {
        const auto claim = [&self, &claimed](const OutboxEntry &renewed) {
            claimed.append(renewed.id);
            self->inFlight.insert(renewed.id);
        };
        if (std::optional<OutboxEntry> renewed = co_await renewedIfBehind(self, entry)) {
            entry = *renewed;
            claim(entry);
        }
        std::optional<qint64> serverEpoch;
        const DeliveryState first = co_await post(self, entry, serverEpoch);
        if (!serverEpoch)
            co_return first;
        // The server is at a later epoch: catch up with its commits and post once more.
        const std::optional<GroupRecord> group = co_await groupFor(self, entry.groupId);
        if (group)
            co_await drainCommits(self, *group);
        std::optional<OutboxEntry> renewed = co_await renewedIfBehind(self, entry);
        if (!renewed)
            co_return DeliveryState::waiting;
        entry = *renewed;
        claim(entry);
        serverEpoch.reset();
        const DeliveryState second = co_await post(self, entry, serverEpoch);
        co_return serverEpoch ? DeliveryState::waiting : second;
    }

    // One POST and what its answer makes of the entry. A server at a later epoch than the
    // entry's is reported through serverEpoch, with nothing recorded.
    static QCoro::Task<DeliveryState> post(std::shared_ptr<State> self, OutboxEntry entry,
                                           std::optional<qint64> &serverEpoch)
    {
        QStringList attachments = storageKeysOf(entry.payload);
        const bool silent = postsSilently(entry.payload);
        std::optional<SendReply> reply;
        std::exception_ptr failure;
        try {
            reply.emplace(co_await self->setup.messagesApi.postMessage(
                entry.groupId, entry.epoch, entry.generation, entry.ciphertext,
                std::move(attachments), silent));
        } catch (...) {
            failure = std::current_exception();
        }
        if (reply) {
            co_await markSent(self, entry, reply->receivedAt, reply->seq);
            co_return DeliveryState::done;
        }

        enum class Action { markSent, transient, permanent, behind, unreachable, gone };
        Action action = Action::transient;
        DeliveryState outcome = DeliveryState::waiting;
        QString reason;
        std::optional<qint64> acceptedSeq;
        Micros acceptedAt = entry.created;
        try {
            std::rethrow_exception(failure);
        } catch (const MessageAlreadyAccepted &accepted) {
            if (accepted.seq) {
                action = Action::markSent;
                acceptedSeq = accepted.seq;
                acceptedAt = microsOf(accepted.receivedAt, entry.created);
                outcome = DeliveryState::done;
            } else {
                reason = QStringLiteral("сервер уже принимал это сообщение, номера не назвал");
            }
        } catch (const MessageGenerationTaken &) {
            action = Action::permanent;
            outcome = DeliveryState::taken;
            reason = QStringLiteral("пара (эпоха %1, generation %2) занята другим сообщением")
                         .arg(entry.epoch)
                         .arg(entry.generation);
        } catch (const MessageEpochAhead &ahead) {
            if (ahead.epoch > entry.epoch) {
                action = Action::behind;
                serverEpoch = ahead.epoch;
            } else {
                action = Action::permanent;
                outcome = DeliveryState::refused;
                reason = QStringLiteral("эпоха %1 впереди серверной %2")
                             .arg(entry.epoch)
                             .arg(ahead.epoch);
            }
        } catch (const ApiException &error) {
            if (!error.status) {
                action = Action::unreachable;
            } else {
                const int status = *error.status;
                reason = QStringLiteral("отказ %1").arg(status);
                const bool transient =
                    status == 401 || status == 408 || status == 409 || status == 429;
                if (status == 404) {
                    action = Action::gone;
                    outcome = DeliveryState::refused;
                } else if (status >= 400 && status < 500 && !transient) {
                    action = Action::permanent;
                    outcome = DeliveryState::refused;
                }
            }
        }
        switch (action) {
        case Action::markSent:
            co_await markSent(self, entry, acceptedAt, *acceptedSeq);
            break;
        case Action::gone:
            self->markGroupGone(entry.groupId);
            co_await recordSendFailure(self, entry, true, reason);
            break;
        case Action::permanent:
            co_await recordSendFailure(self, entry, true, reason);
            break;
        case Action::transient:
            co_await recordSendFailure(self, entry, false, reason);
            break;
        case Action::behind:
        case Action::unreachable:
            break;
        }
        co_return outcome;
    }

    static QCoro::Task<void> markSent(std::shared_ptr<State> self, OutboxEntry entry,
                                      Micros receivedAt, qint64 seq)
    {
        Message message;
        message.groupId = entry.groupId;
        message.seq = seq;
        message.senderDeviceId = self->setup.ownDeviceId;
        message.own = true;
        message.time = receivedAt;
        message.payload = entry.payload;
        message.decrypted = true;
        message.held = false;
        message.deleted = false;
        co_await self->store().appendHistory(std::move(message));
        co_await self->store().removeOutboxEntry(entry.id);
        self->settled.insert(entry.id);
    }

    static QCoro::Task<void> recordSendFailure(std::shared_ptr<State> self, OutboxEntry entry,
                                               bool permanent, QString reason)
    {
        std::optional<std::uint32_t> count;
        std::exception_ptr failure;
        try {
            count = co_await self->store().countRefusal(entry.id);
        } catch (const CoreError &error) {
            if (!isGoneEntry(error))
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!count) {
            self->settled.insert(entry.id);
            co_return;
        }
        if (!permanent && *count <= kRefusalLimit)
            co_return;
        if (permanent) {
            co_await self->store().dropOutboxEntry(entry.id);
            self->settled.insert(entry.id);
        } else {
            // A message is never lost to a server that is down or refusing for now: it stays,
            // shown as failed, and only the user's retry sends it again.
            OutboxRecord held = outboxRecordOf(entry);
            held.held = true;
            const std::shared_ptr<const Outbox> outbox = co_await self->store().openOutbox();
            co_await outbox->put(std::move(held));
        }
        co_await CrashLog().reportError(
            QStringLiteral("сообщение не ушло: %1; отказов %2").arg(reason).arg(*count),
            CrashSource::delivery);
    }

    static QCoro::Task<qint64> flushGroup(std::shared_ptr<State> self, QString groupId)
    {
        const QList<OutboxEntry> entries = co_await self->store().outboxEntries(groupId);
        const bool anyToSend = std::any_of(entries.begin(), entries.end(), [&self](const auto &e) {
            return !e.held && !self->inFlight.contains(e.id) && !self->settled.contains(e.id);
        });
        if (!anyToSend)
            co_return 0;
        // Entries that waited through commits of other members are encrypted again for the
        // epoch the group is at now.
        if (const std::optional<GroupRecord> group = co_await groupFor(self, groupId))
            co_await drainCommits(self, *group);
        qint64 done = 0;
        for (const OutboxEntry &entry : entries)
            if (co_await sendEntry(self, entry, false) == DeliveryState::done)
                ++done;
        co_return done;
    }
};

SyncEngine::SyncEngine(SyncEngineSetup setup)
    : m_state(std::make_shared<State>(std::move(setup)))
{}

SyncEngine::~SyncEngine() = default;

const SyncEngineEvents &SyncEngine::events() const
{
    return m_state->events;
}

QSet<QString> SyncEngine::goneGroups() const
{
    return m_state->goneGroups;
}

QCoro::Task<void> SyncEngine::send(GroupRecord group, MessagePayload payload,
                                   std::function<void()> onQueued)
{
    const std::shared_ptr<State> self = m_state;
    const OutboxEntry entry =
        co_await State::prepareOutgoing(self, std::move(group), std::move(payload), nowMicros());
    co_await self->store().appendOutbox(entry);
    if (onQueued)
        onQueued();
    co_await State::sendEntry(self, entry, false);
}

QCoro::Task<OutboxEntry> SyncEngine::prepareOutgoing(GroupRecord group, MessagePayload payload)
{
    return State::prepareOutgoing(m_state, std::move(group), std::move(payload), nowMicros());
}

QCoro::Task<QList<OutboxEntry>> SyncEngine::prepareMany(GroupRecord group,
                                                        QList<MessagePayload> payloads)
{
    const std::shared_ptr<State> self = m_state;
    QList<OutboxEntry> entries;
    for (const MessagePayload &payload : payloads)
        entries.append(co_await State::prepareOutgoing(self, group, payload, nowMicros()));
    co_await self->store().appendOutboxEntries(entries);
    co_return entries;
}

QCoro::Task<DeliveryState> SyncEngine::sendEntry(OutboxEntry entry, bool force)
{
    return State::sendEntry(m_state, std::move(entry), force);
}

QCoro::Task<void> SyncEngine::markSent(OutboxEntry entry, Micros receivedAt, qint64 seq)
{
    return State::markSent(m_state, std::move(entry), receivedAt, seq);
}

QCoro::Task<void> SyncEngine::recordSendFailure(OutboxEntry entry, bool permanent, QString reason)
{
    return State::recordSendFailure(m_state, std::move(entry), permanent, std::move(reason));
}

QCoro::Task<qint64> SyncEngine::flushGroupQueued(QString groupId)
{
    std::function<QCoro::Task<qint64>()> task = [self = m_state, groupId] {
        return State::flushGroup(self, groupId);
    };
    return runInGroupQueue<qint64>(groupId, std::move(task));
}

QCoro::Task<qint64> SyncEngine::flushAllOutboxes()
{
    const std::shared_ptr<State> self = m_state;
    const QList<OutboxEntry> entries = co_await self->store().outboxEntries();
    QStringList groups;
    for (const OutboxEntry &entry : entries)
        if (!groups.contains(entry.groupId))
            groups.append(entry.groupId);
    qint64 done = 0;
    for (const QString &groupId : groups) {
        std::function<QCoro::Task<qint64>()> task = [self, groupId] {
            return State::flushGroup(self, groupId);
        };
        done += co_await runInGroupQueue<qint64>(groupId, std::move(task));
    }
    co_return done;
}

void SyncEngine::markGroupGone(const QString &groupId)
{
    m_state->markGroupGone(groupId);
}

QCoro::Task<QList<Message>> SyncEngine::messagesOf(QString groupId)
{
    const std::shared_ptr<State> self = m_state;
    QList<Message> messages = co_await self->store().readPage(groupId);
    const QList<OutboxEntry> pending = co_await self->store().outboxEntries(groupId);
    for (const OutboxEntry &entry : pending)
        messages.append(Message::fromOutboxEntry(entry, self->setup.ownDeviceId));
    co_return messages;
}

QString SyncEngine::queueStoreKey() const
{
    return m_state->store().outboxPath();
}

std::shared_ptr<ChainLink> SyncEngine::enterQueue(const QString &store, const QString &groupId,
                                                  std::shared_ptr<ChainLink> &mine)
{
    std::shared_ptr<ChainLink> &tail = queueTails()[store][groupId];
    std::shared_ptr<ChainLink> previous = tail;
    mine = std::make_shared<ChainLink>();
    tail = mine;
    return previous;
}

void SyncEngine::leaveQueue(const QString &store, const QString &groupId,
                            const std::shared_ptr<ChainLink> &mine)
{
    mine->finish();
    const auto groups = queueTails().find(store);
    if (groups == queueTails().end())
        return;
    const auto tail = groups->second.find(groupId);
    if (tail != groups->second.end() && tail->second == mine)
        groups->second.erase(tail);
    if (groups->second.empty())
        queueTails().erase(groups);
}

} // namespace kiveta

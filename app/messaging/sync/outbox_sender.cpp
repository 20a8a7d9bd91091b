#include "app/messaging/sync/outbox_sender.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"
#include "app/messaging/outbox/message_id.h"
#include "app/messaging/sync/post_failure_action.h"
#include "app/model/message_body.h"

#include <algorithm>

namespace kiveta {

namespace {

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

// The outbox has no entry of that id any more (sent or dropped meanwhile).
bool isGoneEntry(const CoreError &error)
{
    return error.reason == CoreErrorReason::entryNotFound;
}

} // namespace

void OutboxSender::SendTurn::finishAnswered()
{
    if (!answered->isDone())
        answered->finish();
}

OutboxSender::OutboxSender(SyncContext &context, FetchGroup fetchGroup)
    : m_context(context)
    , m_fetchGroup(std::move(fetchGroup))
{}

QCoro::Task<OutboxEntry> OutboxSender::prepareOutgoing(std::shared_ptr<OutboxSender> self,
                                                       GroupRecord group, MessagePayload payload,
                                                       Micros created)
{
    self->m_context.knownGroups[group.id] = group;
    const MessagePayload fitted = fitPayloadSize(payload);
    const EncryptedMessage encrypted =
        co_await self->m_context.mls().encrypt(group.mlsGroupId, encodeMessagePayload(fitted));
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

// An entry encrypted for an epoch the group has left would be unreadable for members who joined
// since: it is encrypted again for the current epoch under a new id, keeping its creation time,
// and replaces the old entry in the outbox.
QCoro::Task<std::optional<OutboxEntry>>
OutboxSender::renewedIfBehind(std::shared_ptr<OutboxSender> self, OutboxEntry entry)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    const std::optional<GroupRecord> group = co_await SyncContext::groupFor(context, entry.groupId);
    if (!group)
        co_return std::nullopt;
    const std::optional<qint64> epoch = co_await SyncContext::epochNow(context, group->mlsGroupId);
    if (!epoch || *epoch <= entry.epoch)
        co_return std::nullopt;
    OutboxEntry renewed = co_await prepareOutgoing(self, *group, entry.payload, entry.created);
    co_await context->store().appendOutbox(renewed);
    co_await context->store().removeOutboxEntry(entry.id);
    context->settled.insert(entry.id);
    co_return renewed;
}

QCoro::Task<DeliveryState> OutboxSender::sendEntry(std::shared_ptr<OutboxSender> self,
                                                   OutboxEntry entry, bool force)
{
    if (entry.held && !force)
        co_return DeliveryState::waiting;
    if (self->m_inFlight.contains(entry.id) || self->m_context.settled.contains(entry.id))
        co_return DeliveryState::waiting;
    Claimed work = [self, entry](QStringList &claimed) { return deliver(self, entry, claimed); };
    co_return co_await whileClaimed(self, entry.id, std::move(work));
}

QCoro::Task<DeliveryState> OutboxSender::whileClaimed(std::shared_ptr<OutboxSender> self,
                                                      QString id, Claimed work)
{
    QStringList claimed{id};
    self->m_inFlight.insert(id);
    std::optional<DeliveryState> result;
    std::exception_ptr error;
    try {
        result = co_await work(claimed);
    } catch (...) {
        error = std::current_exception();
    }
    for (const QString &claim : claimed)
        self->m_inFlight.remove(claim);
    if (error)
        std::rethrow_exception(error);
    co_return *result;
}

QCoro::Task<DeliveryState> OutboxSender::deliver(std::shared_ptr<OutboxSender> self,
                                                 OutboxEntry entry, QStringList &claimed,
                                                 SendTurn *turn)
{
    const auto claim = [&self, &claimed](const OutboxEntry &renewed) {
        claimed.append(renewed.id);
        self->m_inFlight.insert(renewed.id);
    };
    if (std::optional<OutboxEntry> renewed = co_await renewedIfBehind(self, entry)) {
        entry = *renewed;
        claim(entry);
    }
    std::optional<qint64> serverEpoch;
    const DeliveryState first = co_await post(self, entry, serverEpoch, turn);
    if (!serverEpoch)
        co_return first;
    // The server is at a later epoch: catch up with its commits and post once more.
    const std::shared_ptr<SyncContext> context = self->context(self);
    const std::optional<GroupRecord> group = co_await SyncContext::groupFor(context, entry.groupId);
    if (group)
        co_await SyncContext::drainCommits(context, *group);
    std::optional<OutboxEntry> renewed = co_await renewedIfBehind(self, entry);
    if (!renewed)
        co_return DeliveryState::waiting;
    entry = *renewed;
    claim(entry);
    serverEpoch.reset();
    const DeliveryState second = co_await post(self, entry, serverEpoch, turn);
    co_return serverEpoch ? DeliveryState::waiting : second;
}

// One POST and what its answer makes of the entry. A server at a later epoch than the entry's is
// reported through serverEpoch, with nothing recorded.
QCoro::Task<DeliveryState> OutboxSender::post(std::shared_ptr<OutboxSender> self, OutboxEntry entry,
                                              std::optional<qint64> &serverEpoch, SendTurn *turn)
{
    QStringList attachments = storageKeysOf(entry.payload);
    const bool silent = postsSilently(entry.payload);
    std::optional<SendReply> reply;
    std::exception_ptr failure;
    try {
        reply.emplace(co_await self->m_context.setup.messagesApi.postMessage(
            entry.groupId, entry.epoch, entry.generation, entry.ciphertext, std::move(attachments),
            silent));
    } catch (...) {
        failure = std::current_exception();
    }
    if (reply) {
        co_await takeRecordTurn(turn);
        co_await markSent(self, entry, reply->receivedAt, reply->seq);
        co_return DeliveryState::done;
    }

    using Kind = PostFailureAction::Kind;
    const PostFailureAction action = postFailureAction(failure, entry);
    if (action.kind == Kind::behind)
        serverEpoch = action.serverEpoch;
    // An entry behind the server's epoch is posted again before the next send's post.
    if (action.kind != Kind::behind)
        co_await takeRecordTurn(turn);
    switch (action.kind) {
    case Kind::markSent:
        co_await markSent(self, entry, action.acceptedAt, *action.acceptedSeq);
        break;
    case Kind::gone:
        self->m_context.markGroupGone(entry.groupId);
        co_await recordSendFailure(self, entry, true, action.reason);
        break;
    case Kind::permanent:
        co_await recordSendFailure(self, entry, true, action.reason);
        break;
    case Kind::transient:
        co_await recordSendFailure(self, entry, false, action.reason);
        break;
    case Kind::behind:
    case Kind::unreachable:
        break;
    }
    co_return action.outcome;
}

// The next send posts while this one records its answer, once the one before it is done: an own
// message stored ahead of an earlier own one would wait for a fetch.
QCoro::Task<void> OutboxSender::takeRecordTurn(SendTurn *turn)
{
    if (!turn)
        co_return;
    turn->finishAnswered();
    if (turn->previousDone)
        co_await turn->previousDone->wait();
}

QCoro::Task<void> OutboxSender::markSent(std::shared_ptr<OutboxSender> self, OutboxEntry entry,
                                         Micros receivedAt, qint64 seq)
{
    SyncContext &context = self->m_context;
    // Messages of others came in before this one and are not fetched yet: storing it now would
    // move the fetch past them for good. The entry stays until the fetch stores it from the
    // outbox among them; it is not posted again meanwhile.
    const qint64 last = co_await context.store().lastSeq(entry.groupId);
    if (seq > last + 1) {
        context.settled.insert(entry.id);
        // Left to run on its own: the fetch waits for the group queue, which may be the flush
        // that posted this entry.
        spawnGuarded(fetchHeldBack(self, entry.groupId), CrashSource::sync);
        co_return;
    }
    Message message;
    message.groupId = entry.groupId;
    message.seq = seq;
    message.senderDeviceId = context.setup.ownDeviceId;
    message.own = true;
    message.time = receivedAt;
    message.payload = entry.payload;
    message.decrypted = true;
    message.held = false;
    message.deleted = false;
    // On disk before the outbox lets go of the entry: this device cannot decrypt its own message
    // again.
    QList<Message> sent{std::move(message)};
    context.sentSeqs[entry.groupId].insert(seq);
    std::exception_ptr failure;
    try {
        co_await context.store().appendHistoryPage(std::move(sent));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Not in the history: the entry stays in the outbox for a fetch to store.
        context.sentSeqs[entry.groupId].remove(seq);
        std::rethrow_exception(failure);
    }
    co_await context.store().removeOutboxEntry(entry.id);
    context.settled.insert(entry.id);
}

QCoro::Task<void> OutboxSender::recordSendFailure(std::shared_ptr<OutboxSender> self,
                                                  OutboxEntry entry, bool permanent, QString reason)
{
    SyncContext &context = self->m_context;
    std::optional<std::uint32_t> count;
    std::exception_ptr failure;
    try {
        count = co_await context.store().countRefusal(entry.id);
    } catch (const CoreError &error) {
        if (!isGoneEntry(error))
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!count) {
        context.settled.insert(entry.id);
        co_return;
    }
    if (!permanent && *count <= kRefusalLimit)
        co_return;
    if (permanent) {
        co_await context.store().dropOutboxEntry(entry.id);
        context.settled.insert(entry.id);
    } else {
        // A message is never lost to a server that is down or refusing for now: it stays, shown
        // as failed, and only the user's retry sends it again.
        OutboxRecord held = outboxRecordOf(entry);
        held.held = true;
        const std::shared_ptr<const Outbox> outbox = co_await context.store().openOutbox();
        co_await outbox->put(std::move(held));
    }
    co_await CrashLog().reportError(
        QStringLiteral("сообщение не ушло: %1; отказов %2").arg(reason).arg(*count),
        CrashSource::delivery);
}

QCoro::Task<qint64> OutboxSender::flushGroup(std::shared_ptr<OutboxSender> self, QString groupId)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    const QList<OutboxEntry> entries = co_await context->store().outboxEntries(groupId);
    const bool anyToSend = std::any_of(entries.begin(), entries.end(), [&self](const auto &e) {
        return !e.held && !self->m_inFlight.contains(e.id) &&
               !self->m_context.settled.contains(e.id);
    });
    if (!anyToSend)
        co_return 0;
    // Entries that waited through commits of other members are encrypted again for the epoch
    // the group is at now.
    if (const std::optional<GroupRecord> group = co_await SyncContext::groupFor(context, groupId))
        co_await SyncContext::drainCommits(context, *group);
    qint64 done = 0;
    for (const OutboxEntry &entry : entries)
        if (co_await sendEntry(self, entry, false) == DeliveryState::done)
            ++done;
    co_return done;
}

QCoro::Task<void> OutboxSender::send(std::shared_ptr<OutboxSender> self, GroupRecord group,
                                     MessagePayload payload, std::function<void()> onQueued)
{
    const QString groupId = group.id;
    SendTurn turn;
    if (const auto last = self->m_postTails.find(groupId); last != self->m_postTails.end()) {
        turn.previousAnswered = last->second.answered;
        turn.previousDone = last->second.done;
    }
    self->m_postTails.insert_or_assign(groupId, turn);
    std::exception_ptr error;
    try {
        co_await storeAndPost(self, std::move(group), std::move(payload), std::move(onQueued),
                              turn);
    } catch (...) {
        error = std::current_exception();
    }
    // A failed send does not hold up the ones after it.
    turn.finishAnswered();
    turn.done->finish();
    if (const auto last = self->m_postTails.find(groupId);
        last != self->m_postTails.end() && last->second.done == turn.done)
        self->m_postTails.erase(last);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> OutboxSender::storeAndPost(std::shared_ptr<OutboxSender> self, GroupRecord group,
                                             MessagePayload payload, std::function<void()> onQueued,
                                             SendTurn &turn)
{
    const OutboxEntry entry =
        co_await prepareOutgoing(self, std::move(group), std::move(payload), nowMicros());
    // Claimed before it is in the outbox: a flush that lists it while it waits for its turn
    // leaves it to this send instead of posting it ahead of the ones before it.
    Claimed work = [self, entry, onQueued, turn = &turn](QStringList &claimed) {
        return queueAndDeliver(self, entry, onQueued, *turn, claimed);
    };
    co_await whileClaimed(self, entry.id, std::move(work));
}

QCoro::Task<DeliveryState> OutboxSender::queueAndDeliver(std::shared_ptr<OutboxSender> self,
                                                         OutboxEntry entry,
                                                         std::function<void()> onQueued,
                                                         SendTurn &turn, QStringList &claimed)
{
    co_await self->m_context.store().appendOutbox(entry);
    if (onQueued)
        onQueued();
    if (turn.previousAnswered)
        co_await turn.previousAnswered->wait();
    const DeliveryState state = co_await deliver(self, entry, claimed, &turn);
    co_return state;
}

// An own message the server numbered past messages not fetched yet is stored by the fetch that
// brings them; a failure to reach the server leaves that to the next fetch.
QCoro::Task<void> OutboxSender::fetchHeldBack(std::shared_ptr<OutboxSender> self, QString groupId)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    const std::optional<GroupRecord> group = co_await SyncContext::groupFor(context, groupId);
    if (!group)
        co_return;
    try {
        co_await self->m_fetchGroup(*group);
    } catch (const ApiException &) {
        // The next fetch of the group stores the entry.
    }
}

QCoro::Task<QList<OutboxEntry>> OutboxSender::prepareMany(std::shared_ptr<OutboxSender> self,
                                                          GroupRecord group,
                                                          QList<MessagePayload> payloads)
{
    QList<OutboxEntry> entries;
    for (const MessagePayload &payload : payloads)
        entries.append(co_await prepareOutgoing(self, group, payload, nowMicros()));
    co_await self->m_context.store().appendOutboxEntries(entries);
    co_return entries;
}

} // namespace kiveta

/*
 * Moves a chat's messages between the server, the local history and the outbox. A send encrypts a
 * payload, stores it in the outbox, posts it and then moves it to the history. A fetch pages
 * through the server's messages, applies commits when a message needs a later epoch, decrypts and
 * stores, and may start a topic follow-up. Queued flushes, fetches and deletion syncs take turns
 * per group, while new sends keep their order through a separate chain of turns. SyncEngine is a
 * thin shell over a State that running work shares, so the work can outlive it.
 */
#include "app/messaging/sync_engine.h"

#include "app/chats/topics_state.h"
#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"
#include "app/core/shared_result.h"
#include "app/crypto/group_failure_text.h"
#include "app/crypto/identity_verification.h"
#include "app/messaging/history_assembly.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_id.h"
#include "app/messaging/topic_follow_up.h"
#include "app/messaging/topic_snapshot.h"
#include "app/server/api_failure.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <map>

namespace kiveta {

namespace {

// Reactions, edits, topic operations and pins change other messages and never notify.
bool postsSilently(const MessagePayload &payload)
{
    return payload.reaction || payload.edit || payload.topicOp || payload.pin || payload.service;
}

// The keys are handed to postMessage as an argument of their own, beside the ciphertext.
QStringList storageKeysOf(const MessagePayload &payload)
{
    QStringList keys;
    for (const AttachmentRecord &file : payload.files)
        keys.append(file.storageKey);
    return keys;
}

// Used for the time in a MessageAlreadyAccepted answer: when the server gives none that is valid,
// the entry's creation time stands in.
Micros microsOf(const QDateTime &at, Micros fallback)
{
    if (!at.isValid())
        return fallback;
    return fromMillis(at.toMSecsSinceEpoch());
}

// The outbox has no entry of that id any more (sent or dropped meanwhile).
bool isGoneEntry(const CoreError &error)
{
    // The match is on the text of the native core's error. recordSendFailure rethrows an error
    // without this text, so a change of wording there has to be followed here.
    return error.message.contains(QStringLiteral("not found"));
}

// The native core keeps a decrypted message's material under this mark until it is dropped.
QString holdMark(const QString &groupId, qint64 seq)
{
    // Group "g1" and seq 42 give "g1|42". fetchPage strips the prefix "g1|" and reads the rest as
    // a number, so the two must change together.
    return groupId + QLatin1Char('|') + QString::number(seq);
}

// Looks a member up by the key that signed a message, not by the device the server names. An
// unknown key gives nullopt.
std::optional<MemberRecord> memberWithKey(const QList<MemberRecord> &members, const QByteArray &key)
{
    for (const MemberRecord &member : members)
        if (member.signaturePublicKey == key)
            return member;
    return std::nullopt;
}

// Joins what a verdict about the member depends on in its record, so a device that shows up with
// another key or generation is verified again. A missing generation counts as 0.
QString proofMemoKey(const MemberRecord &member)
{
    QStringList parts{member.deviceId, member.userId,
                      QString::fromLatin1(member.signaturePublicKey.toBase64())};
    if (member.deviceSignatureKey)
        parts.append(QString::fromLatin1(member.deviceSignatureKey->toBase64()));
    if (member.identityPublicKey)
        parts.append(QString::fromLatin1(member.identityPublicKey->toBase64()));
    parts.append(QString::number(member.identityGeneration.value_or(0)));
    return parts.join(QLatin1Char('|'));
}

// A message whose body this device cannot show: deleted, or not decrypted.
Message emptyMessage(const QString &groupId, const ServerMessage &message, bool decrypted)
{
    Message made;
    made.groupId = groupId;
    made.seq = message.seq;
    made.time = message.receivedAt;
    // The body cannot be read, so the server's silent flag is the one hint left that this was a
    // service message.
    made.payload.service = message.silent;
    made.decrypted = decrypted;
    return made;
}

// Takes the function and the id by value, so a lookup that is still running does not depend on its
// caller's variables. A missing function and a failed call both give nullopt, and that is what
// freshGroup then keeps.
QCoro::Task<std::optional<GroupRecord>> lookUpGroup(
    std::function<QCoro::Task<GroupRecord>(QString)> getGroup, QString groupId)
{
    std::optional<GroupRecord> group;
    if (!getGroup)
        co_return group;
    try {
        group.emplace(co_await getGroup(std::move(groupId)));
    } catch (...) {
    }
    co_return group;
}

// A send's place in its group's order: its post goes after the answer to the one before it,
// and what the answer makes of the entry is recorded after the one before it is done.
struct SendTurn
{
    // Both links to the previous send are null for the first send in line, which then waits for
    // nobody.
    std::shared_ptr<ChainLink> previousAnswered;
    std::shared_ptr<ChainLink> previousDone;
    // Shared pointers, so the copy kept in postTails and the one in the running send finish the
    // same links.
    std::shared_ptr<ChainLink> answered = std::make_shared<ChainLink>();
    std::shared_ptr<ChainLink> done = std::make_shared<ChainLink>();

    // Called when the answer has come and again at the end of send, for a send that failed before
    // any answer; the check makes the second call harmless.
    void finishAnswered()
    {
        if (!answered->isDone())
            answered->finish();
    }
};

// fetchPage needs both facts: it drops held material only for a message that decrypt produced and
// that is readable.
struct Decrypted
{
    Message message;
    // Came from the native decrypt, so material is held under its mark.
    bool fromDecrypt = false;
};

} // namespace

// The coroutines are static and take the State as a shared pointer by value, so a detached or
// queued one keeps it alive after the engine is gone. As ordinary members they would hold nothing
// but a raw this.
struct SyncEngine::State
{
    explicit State(SyncEngineSetup setup_)
        : setup(std::move(setup_))
    {}

    SyncEngineSetup setup;
    SyncEngineEvents events;
    // Filled by a 404 answer to a post or from outside through markGroupGone; nothing here takes a
    // group out again.
    QSet<QString> goneGroups;
    // Entries being posted now, and entries that left the outbox during this session: neither is
    // posted again by a flush that listed them earlier.
    QSet<QString> inFlight;
    QSet<QString> settled;
    // The last record seen of each group, for the re-encryption of entries of older epochs.
    std::map<QString, GroupRecord> knownGroups;

    using Clock = std::chrono::steady_clock;
    static constexpr auto kFreshGroupAge = std::chrono::seconds(30);
    // At 201 entries the whole memo is emptied before the next lookup; the cost is that members
    // are verified again.
    static constexpr std::size_t kProofMemoLimit = 200;

    // Holds the running or finished verification, so messages of one author that are checked at
    // the same time wait for a single result.
    std::map<QString, std::shared_ptr<SharedResult<MemberProof>>> identityMemo;
    // The time is that of the start of the lookup, and the entry is reused for 30 seconds from
    // then, whatever the result.
    std::map<QString, std::pair<Clock::time_point,
                                std::shared_ptr<SharedResult<std::optional<GroupRecord>>>>>
        groupCache;
    // Per group: the last stored seq and the own epoch when a fetch stopped for a commit.
    std::map<QString, std::pair<qint64, qint64>> waitingForCommit;
    // Per group: seqs of own messages a send has stored (or is storing) from its answer. A fetch
    // that read the history before that write finds the entry gone from the outbox and cannot
    // decrypt the ciphertext itself; it must leave the seq alone instead of overwriting the
    // message with a placeholder.
    std::map<QString, QSet<qint64>> sentSeqs;
    // The three log maps hold the last key logged per group, so a trouble that each fetch meets
    // again is written down once, until its key changes.
    std::map<QString, QString> lastWaitLog;
    std::map<QString, QString> lastCommitLog;
    std::map<QString, QString> lastDecryptLog;
    QSet<QString> unprovenLogged;
    // The own epoch at the last retry of undecrypted messages. Trying again at the same epoch
    // would use the same keys.
    std::map<QString, qint64> retryEpoch;
    // Seqs that retryUndecrypted has given up on; they are not asked for again during this
    // session.
    std::map<QString, QSet<qint64>> retriedSeqs;
    // Read from the native core on first need. A failed read leaves it empty, so the next message
    // tries again.
    std::optional<QByteArray> ownSignatureKey;
    // A fetch per group that waits for its turn in the queue; later asks share it.
    std::map<QString, std::shared_ptr<SharedResult<qint64>>> queuedFetches;
    // Per group: the latest send in line to post. Apart from the group queue, so a running flush
    // does not hold up a new message.
    std::map<QString, SendTurn> postTails;
    TopicFollowUpSchedule topicSchedule;
    // Groups whose answer to an ask for topics is being prepared: one at a time.
    QSet<QString> topicAnswering;
    QRandomGenerator topicAskRandom = QRandomGenerator::securelySeeded();

    const MlsClient &mls() const { return *setup.mlsClient; }
    const AccountMessageStore &store() const { return setup.messageStore; }

    // True when the key differs from the last one logged for the group, which it becomes.
    static bool isNewLogKey(std::map<QString, QString> &last, const QString &groupId,
                            const QString &key)
    {
        const auto found = last.find(groupId);
        if (found != last.end() && found->second == key)
            return false;
        last[groupId] = key;
        return true;
    }

    static QCoro::Task<void> logDecrypt(QString text)
    {
        co_await CrashLog().reportError(std::move(text), CrashSource::decrypt);
    }

    // Asks the native core each time, as commits move the epoch. Callers must handle nullopt:
    // renewedIfBehind then leaves the entry as it is, and fetchPage tries to decrypt without
    // waiting for commits.
    static QCoro::Task<std::optional<qint64>> epochNow(std::shared_ptr<State> self,
                                                       QByteArray mlsGroupId)
    {
        std::optional<qint64> epoch;
        try {
            epoch = qint64(co_await self->mls().epochOf(std::move(mlsGroupId)));
        } catch (...) {
        }
        co_return epoch;
    }

    void markGroupGone(const QString &groupId)
    {
        if (goneGroups.contains(groupId))
            return;
        // Inserted before the signal, so a slot that asks for the gone groups already finds this
        // one. The check above keeps it to one signal per group.
        goneGroups.insert(groupId);
        emit events.groupGone(groupId);
    }

    // Encrypts and builds the entry but stores nothing; the caller has to put it in the outbox.
    // The plain payload travels in the entry next to the ciphertext, because this device cannot
    // decrypt its own message and takes the text for its history from here.
    static QCoro::Task<OutboxEntry> prepareOutgoing(std::shared_ptr<State> self, GroupRecord group,
                                                    MessagePayload payload, Micros created)
    {
        self->knownGroups[group.id] = group;
        // The fitted payload is both encrypted and kept, so the own history shows the same content
        // that the others receive.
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

    // A record seen before is returned without asking, even if it is old; its callers need the ids
    // in it. A failed lookup is not remembered, so the next call asks again.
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

    // Returns how many commits went in before the feed ended or failed: with three pending and the
    // second failing, the result is 1. The failure is swallowed because the caller goes on with
    // whatever epoch was reached.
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
        const std::optional<qint64> epoch = co_await epochNow(self, group->mlsGroupId);
        // An entry of epoch 4 is renewed when the group is at 6 and left alone at 4. If the epoch
        // cannot be read, it is posted as it is and the server decides.
        if (!epoch || *epoch <= entry.epoch)
            co_return std::nullopt;
        OutboxEntry renewed = co_await prepareOutgoing(self, *group, entry.payload, entry.created);
        // The new entry is written before the old one is removed, so a failure in between leaves
        // two entries and not none. Settling the old id stops a flush that listed it earlier from
        // posting it.
        co_await self->store().appendOutbox(renewed);
        co_await self->store().removeOutboxEntry(entry.id);
        self->settled.insert(entry.id);
        co_return renewed;
    }

    // Posts one entry of the outbox unless it is held without force, is being posted already or
    // has left the outbox. Those cases give waiting, which a flush does not count as sent. An
    // error is thrown on to the caller after the claims are released.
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
        // deliver may have added up to two renewed ids to this list, and they must be released as
        // well, or the renewed entry would be skipped for the rest of the session.
        for (const QString &id : claimed)
            self->inFlight.remove(id);
        if (error)
            std::rethrow_exception(error);
        co_return *result;
    }

    // Makes at most two posts. Take an entry of epoch 5 and a server at 7: the first post reports
    // 7, the commits are applied, the entry is encrypted again for the new epoch and posted once
    // more. If the server has moved on again by then, the entry stays in the outbox for a later
    // flush.
    static QCoro::Task<DeliveryState> deliver(std::shared_ptr<State> self, OutboxEntry entry,
                                              QStringList &claimed, SendTurn *turn = nullptr)
    {
        // A renewed entry has a new id, which the claim on the old one does not cover. The caller
        // releases what is added to claimed.
        const auto claim = [&self, &claimed](const OutboxEntry &renewed) {
            claimed.append(renewed.id);
            self->inFlight.insert(renewed.id);
        };
        if (std::optional<OutboxEntry> renewed = co_await renewedIfBehind(self, entry)) {
            entry = *renewed;
            claim(entry);
        }
        std::optional<qint64> serverEpoch;
        const DeliveryState first = co_await post(self, entry, serverEpoch, turn);
        // No server epoch means that post has already recorded its outcome.
        if (!serverEpoch)
            co_return first;
        // The server is at a later epoch: catch up with its commits and post once more.
        const std::optional<GroupRecord> group = co_await groupFor(self, entry.groupId);
        if (group)
            co_await drainCommits(self, *group);
        std::optional<OutboxEntry> renewed = co_await renewedIfBehind(self, entry);
        // The commits did not take the group past the entry's epoch, so the same ciphertext would
        // get the same answer. It waits for a later flush.
        if (!renewed)
            co_return DeliveryState::waiting;
        entry = *renewed;
        claim(entry);
        serverEpoch.reset();
        const DeliveryState second = co_await post(self, entry, serverEpoch, turn);
        co_return serverEpoch ? DeliveryState::waiting : second;
    }

    // One POST and what its answer makes of the entry. A server at a later epoch than the
    // entry's is reported through serverEpoch, with nothing recorded.
    static QCoro::Task<DeliveryState> post(std::shared_ptr<State> self, OutboxEntry entry,
                                           std::optional<qint64> &serverEpoch,
                                           SendTurn *turn = nullptr)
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
            co_await takeRecordTurn(turn);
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
            // Rethrown here just to sort it by type. The handlers choose an action and the work
            // follows after them, because C++ does not allow co_await in a catch block. A type not
            // listed below leaves post and reaches the caller.
            std::rethrow_exception(failure);
        } catch (const MessageAlreadyAccepted &accepted) {
            // The server has this message from an earlier post whose answer did not get recorded.
            // With a seq it can be stored as sent; without one, it counts as a transient refusal
            // and stays in the outbox.
            if (accepted.seq) {
                action = Action::markSent;
                acceptedSeq = accepted.seq;
                acceptedAt = microsOf(accepted.receivedAt, entry.created);
                outcome = DeliveryState::done;
            } else {
                reason = QStringLiteral("сервер уже принимал это сообщение, номера не назвал");
            }
        } catch (const MessageGenerationTaken &) {
            // The epoch and generation are fixed in the ciphertext, so posting this entry again
            // cannot succeed.
            action = Action::permanent;
            outcome = DeliveryState::taken;
            reason = QStringLiteral("пара (эпоха %1, generation %2) занята другим сообщением")
                         .arg(entry.epoch)
                         .arg(entry.generation);
        } catch (const MessageEpochAhead &ahead) {
            // Server at 7 and entry at 5: behind, to be encrypted again. Server at 5 or lower and
            // entry at 5: catching up would not help, so the entry is refused for good.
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
            // Without a status the server was not reached. Nothing is counted against the entry,
            // so being offline does not bring it closer to being held.
            if (!error.status) {
                action = Action::unreachable;
            } else {
                const int status = *error.status;
                reason = QStringLiteral("отказ %1").arg(status);
                const bool transient = isTransientStatus(status);
                if (status == 404) {
                    action = Action::gone;
                    // A 404 ends the group as well as the entry. Other statuses from 400 to 499
                    // are final unless isTransientStatus says otherwise, and the rest, such as
                    // 500, stay transient and are counted.
                    outcome = DeliveryState::refused;
                } else if (status >= 400 && status < 500 && !transient) {
                    action = Action::permanent;
                    outcome = DeliveryState::refused;
                }
            }
        }
        // An entry behind the server's epoch is posted again before the next send's post.
        if (action != Action::behind)
            co_await takeRecordTurn(turn);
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

    // The next send posts while this one records its answer, once the one before it is done:
    // an own message stored ahead of an earlier own one would wait for a fetch.
    static QCoro::Task<void> takeRecordTurn(SendTurn *turn)
    {
        // Entries posted by a flush or by sendEntry carry no turn and are recorded at once.
        if (!turn)
            co_return;
        // Finished before the wait below, so the next send can already post while this one waits
        // to record. Waiting first would hold up the whole line behind it.
        turn->finishAnswered();
        if (turn->previousDone)
            co_await turn->previousDone->wait();
    }

    // Moves an entry the server has accepted from the outbox to the history, or leaves that to a
    // fetch when earlier seqs are missing. An exception from the history write reaches the caller
    // with the entry still in the outbox.
    static QCoro::Task<void> markSent(std::shared_ptr<State> self, OutboxEntry entry,
                                      Micros receivedAt, qint64 seq)
    {
        // Messages of others came in before this one and are not fetched yet: storing it now
        // would move the fetch past them for good. The entry stays until the fetch stores it
        // from the outbox among them; it is not posted again meanwhile.
        const qint64 last = co_await self->store().lastSeq(entry.groupId);
        // With 10 as the last stored seq, a message numbered 11 is stored now. One numbered 13 is
        // held back, because 11 and 12 have not been fetched.
        if (seq > last + 1) {
            self->settled.insert(entry.id);
            // Left to run on its own: the fetch waits for the group queue, which may be the
            // flush that posted this entry.
            spawnGuarded(fetchHeldBack(self, entry.groupId), CrashSource::sync);
            co_return;
        }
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
        // On disk before the outbox lets go of the entry: this device cannot decrypt its own
        // message again.
        QList<Message> sent{std::move(message)};
        // Noted before the write is awaited, since a fetch that runs during it must already leave
        // this seq alone.
        self->sentSeqs[entry.groupId].insert(seq);
        std::exception_ptr failure;
        try {
            co_await self->store().appendHistoryPage(std::move(sent));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Not in the history: the entry stays in the outbox for a fetch to store.
            self->sentSeqs[entry.groupId].remove(seq);
            std::rethrow_exception(failure);
        }
        co_await self->store().removeOutboxEntry(entry.id);
        self->settled.insert(entry.id);
    }

    // Counts a refusal and decides what becomes of the entry: a permanent one drops it at once, a
    // transient one leaves it until the count passes kRefusalLimit and then holds it. The log line
    // is written when the entry is dropped or held, not for each refusal.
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
        // The entry left the outbox by another way, so there is nothing to hold or drop. Settling
        // the id keeps lists read earlier from posting it.
        if (!count) {
            self->settled.insert(entry.id);
            co_return;
        }
        // A count equal to the limit still lets the entry be tried again; the next refusal holds
        // it.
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

    // Posts the group's waiting entries in outbox order, one after another, and returns how many
    // were accepted and recorded or left to a fetch. An exception from one entry ends the flush,
    // and the rest stay in the outbox.
    static QCoro::Task<qint64> flushGroup(std::shared_ptr<State> self, QString groupId)
    {
        const QList<OutboxEntry> entries = co_await self->store().outboxEntries(groupId);
        // Looked at first so that a group with nothing to post costs no request for commits.
        // sendEntry repeats these checks, since the list can be out of date by the time an entry's
        // turn comes.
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

    // The next pending commit, applied; none when there is none or it failed (logged once per
    // commit, wanted epoch and failure).
    static QCoro::Task<std::optional<qint64>> applyNextCommit(std::shared_ptr<State> self,
                                                              QString groupId, CommitFeed &feed,
                                                              std::optional<qint64> wanted)
    {
        const std::optional<qint64> epoch = feed.nextEpoch();
        if (!epoch)
            co_return std::nullopt;
        std::optional<qint64> applied;
        std::exception_ptr failure;
        try {
            applied = co_await feed.next();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return applied;
        const QString kind = describeGroupFailure(failure);
        // With no message waiting for it, the commit's own epoch is logged as the one wanted.
        const qint64 target = wanted.value_or(*epoch);
        const QString key = QStringLiteral("%1|%2|%3").arg(*epoch).arg(target).arg(kind);
        if (isNewLogKey(self->lastCommitLog, groupId, key))
            co_await logDecrypt(QStringLiteral("коммит не применился: эпоха %1, ждём ради %2; %3")
                                    .arg(*epoch)
                                    .arg(target)
                                    .arg(kind));
        co_return std::nullopt;
    }

    // Fetches pages until one is not full. A page that stopped for a missing commit ends the loop
    // at once, since the messages after it have to wait too and the commits it needed are not to
    // be had now.
    static QCoro::Task<qint64> fetchLoop(std::shared_ptr<State> self, GroupRecord group,
                                         CommitFeed &feed)
    {
        qint64 total = 0;
        for (;;) {
            const FetchPageResult page = co_await fetchPage(self, group, feed);
            total += page.count;
            if (page.stop)
                co_return total;
            if (!page.more)
                break;
        }
        // Commits that no fetched message called for are applied after the last page, so that
        // messages are decrypted while the group is still at their epoch.
        while (feed.nextEpoch())
            if (!co_await applyNextCommit(self, group.id, feed, std::nullopt))
                break;
        co_return total;
    }

    static QCoro::Task<qint64> fetchInQueue(std::shared_ptr<State> self, GroupRecord group,
                                            std::shared_ptr<bool> started)
    {
        *started = true;
        // From here on this fetch may already have read past a new message, so a later ask must
        // get a fetch of its own and not share this one.
        self->queuedFetches.erase(group.id);
        std::optional<qint64> total;
        if (self->setup.runWithPendingCommits) {
            const auto loopStarted = std::make_shared<bool>(false);
            // The lambda is not a coroutine itself: it returns the task of fetchLoop, which copies
            // self and group into its own frame. The lambda object may therefore go away while the
            // loop runs.
            SyncEngineSetup::CommitTask loop = [self, group, loopStarted](CommitFeed &feed) {
                *loopStarted = true;
                return fetchLoop(self, group, feed);
            };
            std::exception_ptr failure;
            try {
                total = co_await self->setup.runWithPendingCommits(group, std::move(loop));
            } catch (...) {
                failure = std::current_exception();
            }
            // A runner that failed before the loop (the commits could not be listed) still
            // lets the messages be fetched; a failure of the loop itself is the fetch's.
            if (failure && *loopStarted)
                std::rethrow_exception(failure);
        }
        if (!total) {
            // A feed with no commits put into it: messages up to the current epoch still come in,
            // and one of a later epoch stops the loop.
            CommitFeed none;
            none.client = self->setup.mlsClient;
            none.mlsGroupId = group.mlsGroupId;
            total = co_await fetchLoop(self, group, none);
        }
        // The retry comes after the loop because the commits applied there may have brought the
        // epoch at which older messages can be read. Recovered messages are added to the count.
        const qint64 count = *total + co_await retryUndecrypted(self, group);
        // Sent after each fetch that did not throw, also when nothing new was stored.
        emit self->events.groupChanged(group.id);
        co_return count;
    }

    // Fetches and stores one page after the last stored seq. Each message is taken from the outbox
    // if it is an own one, skipped if already stored, or decrypted, and the whole page is then
    // written at once. The result gives the number of new messages without gap fillers, whether
    // the page was full, and whether it stopped for a commit. It must run one at a time per group,
    // which fetchGroup gets from the group queue.
    static QCoro::Task<FetchPageResult> fetchPage(std::shared_ptr<State> self, GroupRecord group,
                                                  CommitFeed &feed)
    {
        const qint64 after = co_await self->store().lastSeq(group.id);

        if (const auto waiting = self->waitingForCommit.find(group.id);
            waiting != self->waitingForCommit.end()) {
            // Suppose the last fetch stopped after seq 40 at epoch 6. If both are unchanged and no
            // commit is pending, the server would give the same page and the same stop, so it is
            // not asked. Any change clears the note and the fetch goes on.
            const auto [waitSeq, waitEpoch] = waiting->second;
            const std::optional<qint64> epoch = co_await epochNow(self, group.mlsGroupId);
            if (!feed.nextEpoch() && waitSeq == after && epoch == waitEpoch)
                co_return FetchPageResult{0, false, true};
            self->waitingForCommit.erase(group.id);
        }

        try {
            const QStringList held = co_await self->mls().heldKeys();
            const QString prefix = group.id + QLatin1Char('|');
            QStringList stale;
            for (const QString &mark : held) {
                if (!mark.startsWith(prefix))
                    continue;
                bool isNumber = false;
                const qint64 seq = mark.mid(prefix.size()).toLongLong(&isNumber);
                // Such marks belong to messages already passed by the history, for instance after
                // a crash between the write and the drop. With the last seq at 45, "g1|42" goes
                // and "g1|47" stays, as that message has yet to be stored. A failure here is
                // ignored because the next fetch looks again.
                if (isNumber && seq <= after)
                    stale.append(mark);
            }
            if (!stale.isEmpty())
                co_await self->mls().dropHeldKeys(std::move(stale));
        } catch (...) {
        }

        const QList<ServerMessage> page =
            co_await self->setup.messagesApi.listMessages(group.id, after, kPageSize);
        if (page.isEmpty())
            co_return FetchPageResult{};
        const QList<qint64> storedList = co_await self->store().storedSeqs(group.id);
        // Grows with every message of the page, so a seq the server repeats is stored once.
        QSet<qint64> stored(storedList.begin(), storedList.end());

        QList<Message> toStore;
        qint64 smallest = page.first().seq;
        for (const ServerMessage &m : page)
            smallest = std::min(smallest, m.seq);
        // If the last stored seq is 10 and the page begins at 14, the seqs 11 to 13 do not exist
        // on the server and get placeholders. They are service messages, so they show nothing, and
        // count as decrypted, as there is no ciphertext to retry.
        for (qint64 seq = after + 1; seq < smallest; ++seq) {
            if (stored.contains(seq))
                continue;
            Message gap;
            gap.groupId = group.id;
            gap.seq = seq;
            gap.time = page.first().receivedAt;
            gap.payload.service = true;
            gap.decrypted = true;
            toStore.append(gap);
            stored.insert(seq);
        }

        // A working copy: an entry is erased once matched, so it confirms one message of the page.
        QList<OutboxEntry> outbox = co_await self->store().outboxEntries(group.id);
        std::optional<qint64> ownEpoch = co_await epochNow(self, group.mlsGroupId);
        QList<qint64> toRemove;
        QStringList marks;
        QStringList sentIds;
        qint64 count = 0;
        bool stop = false;
        for (const ServerMessage &m : page) {
            const bool fromThisDevice = m.senderDeviceId == self->setup.ownDeviceId;
            if (fromThisDevice) {
                // The ciphertext must be equal as well as the epoch and generation, so the text
                // stored is certain to be that of this message. The payload comes from the entry
                // because the device cannot decrypt its own ciphertext.
                const auto match = std::find_if(outbox.begin(), outbox.end(), [&m](const auto &e) {
                    return e.epoch == m.epoch && e.generation == m.generation &&
                           e.ciphertext == m.ciphertext;
                });
                if (match != outbox.end()) {
                    if (!stored.contains(m.seq)) {
                        Message own = Message::fromOutboxEntry(*match, self->setup.ownDeviceId);
                        own.seq = m.seq;
                        own.time = m.receivedAt;
                        own.outboxId.reset();
                        own.held = false;
                        toStore.append(own);
                        stored.insert(m.seq);
                        ++count;
                    }
                    // Reached also when the seq was stored before, so an entry left over from an
                    // interrupted send still leaves the outbox.
                    sentIds.append(match->id);
                    outbox.erase(match);
                    continue;
                }
            }
            // A known message is not written again; the one news it can bring is that it has been
            // deleted since.
            if (stored.contains(m.seq) ||
                (fromThisDevice && self->sentSeqs[group.id].contains(m.seq))) {
                if (m.deleted)
                    toRemove.append(m.seq);
                continue;
            }
            // A deleted message needs no key, so it does not wait for a commit. With the own epoch
            // unknown there is nothing to compare, and decryption is simply tried.
            if (ownEpoch && !m.deleted) {
                // Commits go in one by one: at own epoch 5 a message of epoch 7 applies 6, then 7.
                // No more than needed is applied, so the next messages of the page are still read
                // at their epoch.
                while (*ownEpoch < m.epoch) {
                    const std::optional<qint64> applied =
                        co_await applyNextCommit(self, group.id, feed, m.epoch);
                    if (!applied)
                        break;
                    ownEpoch = *applied;
                }
                if (*ownEpoch < m.epoch) {
                    const QString key =
                        QStringLiteral("%1|%2|%3").arg(m.seq).arg(m.epoch).arg(*ownEpoch);
                    if (isNewLogKey(self->lastWaitLog, group.id, key))
                        co_await logDecrypt(
                            QStringLiteral("ждём коммита: № %1, эпоха сообщения %2, своя %3")
                                .arg(m.seq)
                                .arg(m.epoch)
                                .arg(*ownEpoch));
                    // The message is not stored, not even as a placeholder, because that would
                    // move the last seq past it. The rest of the page is left too and comes again
                    // with the next fetch; what was collected before it is still written below.
                    stop = true;
                    break;
                }
            }
            Decrypted result;
            if (m.deleted) {
                result.message = emptyMessage(group.id, m, true);
                // There is no signature to check on a deleted message, so its author is taken from
                // what the server names.
                result.message.senderDeviceId = m.senderDeviceId.value_or(QString());
                result.message.own = m.senderDeviceId == self->setup.ownDeviceId ||
                                     m.senderUserId == self->setup.ownUserId;
                result.message.deleted = true;
            } else {
                std::optional<Message> fallback;
                if (fromThisDevice) {
                    // This device cannot read its own ciphertext back once the entry is gone.
                    fallback = emptyMessage(group.id, m, m.silent);
                    fallback->senderDeviceId = self->setup.ownDeviceId;
                    fallback->own = true;
                }
                result = co_await decrypt(self, group, m, std::move(fallback));
            }
            toStore.append(result.message);
            stored.insert(m.seq);
            // Only collected here; the material is dropped after the page is on disk, since a lost
            // write would need it again.
            if (result.fromDecrypt && result.message.decrypted)
                marks.append(holdMark(group.id, m.seq));
            ++count;
        }

        // The page goes to the history as one write; only then do the outbox entries it
        // confirms leave the outbox, so a crash in between loses nothing.
        if (!toStore.isEmpty())
            co_await self->store().appendHistoryPage(toStore);
        for (const QString &id : sentIds) {
            co_await self->store().removeOutboxEntry(id);
            self->settled.insert(id);
        }
        if (!marks.isEmpty()) {
            try {
                co_await self->mls().dropHeldKeys(std::move(marks));
            } catch (...) {
            }
        }
        const QList<qint64> removals = co_await pendingDeletes(self, group.id, toRemove);
        co_await self->store().deleteMessages(group.id, removals);
        if (stop && ownEpoch) {
            // Read after the write, so that it equals the last seq with which the next fetch
            // starts and is compared.
            const qint64 last = co_await self->store().lastSeq(group.id);
            self->waitingForCommit[group.id] = {last, *ownEpoch};
        } else {
            self->waitingForCommit.erase(group.id);
        }
        // A page of kPageSize messages may have more behind it; a shorter one is the last.
        co_return FetchPageResult{count, page.size() >= kPageSize, stop};
    }

    // Gives the readable message with its author, or else the caller's fallback, or else an empty
    // message marked as not decrypted. A failed decrypt is not thrown, so one bad message does not
    // stop its page; retryUndecrypted may read it later.
    static QCoro::Task<Decrypted> decrypt(std::shared_ptr<State> self, GroupRecord group,
                                          ServerMessage m, std::optional<Message> ownFallback)
    {
        const QString mark = holdMark(group.id, m.seq);
        std::optional<DecryptedMessage> plain;
        std::exception_ptr failure;
        // Two tries with the same mark. A failure of the first is forgotten when the second
        // succeeds.
        for (int attempt = 0; attempt < 2 && !plain; ++attempt) {
            try {
                plain = co_await self->mls().decrypt(group.mlsGroupId, m.ciphertext, mark);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (plain) {
            Message attributed = co_await attribute(self, group, m, *plain);
            co_return Decrypted{std::move(attributed), true};
        }
        // Returned without a log line, since failing on the device's own ciphertext is expected.
        if (ownFallback)
            co_return Decrypted{*ownFallback, false};
        const QString text = describeGroupFailure(failure);
        const std::optional<qint64> epoch = co_await epochNow(self, group.mlsGroupId);
        const QString ownText = epoch ? QString::number(*epoch) : QStringLiteral("неизвестна");
        // The seq is left out of the key, so a run of messages that fail alike in the same epochs
        // is logged once, with the number of the first.
        const QString key = QStringLiteral("%1|%2|%3").arg(text).arg(m.epoch).arg(ownText);
        if (isNewLogKey(self->lastDecryptLog, group.id, key))
            co_await logDecrypt(
                QStringLiteral("не расшифровано: %1; № %2, эпоха сообщения %3, своя %4")
                    .arg(text)
                    .arg(m.seq)
                    .arg(m.epoch)
                    .arg(ownText));
        // Without a key that signed it, the message belongs to nobody, whatever the server says.
        co_return Decrypted{emptyMessage(group.id, m, false), false};
    }

    // Names the author by the key that signed the message and the proof of that member's identity;
    // the device named by the server is merely compared and logged. An author whose proof is
    // broken is not recorded as sender, but the text is kept. An unproven member is accepted.
    static QCoro::Task<Message> attribute(std::shared_ptr<State> self, GroupRecord group,
                                          ServerMessage m, DecryptedMessage plain)
    {
        const std::optional<QByteArray> key =
            plain.senderKey && !plain.senderKey->isEmpty() ? plain.senderKey : std::nullopt;
        std::optional<MemberRecord> member;
        if (key)
            member = memberWithKey(group.members, *key);
        MemberProof proof = MemberProof::broken;
        if (member)
            proof = co_await memberProof(self, *member);
        // Reached for a key missing from the member list as well, since the proof starts as
        // broken. The list may be older than the message, so a fresh record is asked for once and
        // the check repeated.
        if (proof == MemberProof::broken && key) {
            const std::optional<GroupRecord> fresh = co_await freshGroup(self, group.id);
            if (fresh) {
                if (const std::optional<MemberRecord> again = memberWithKey(fresh->members, *key)) {
                    member = again;
                    proof = co_await memberProof(self, *again);
                }
            }
        }
        const QString named = m.senderDeviceId.value_or(QString());
        if (member && member->deviceId != named)
            co_await logDecrypt(QStringLiteral("автор не сошёлся: № %1, подпись у %2, сервер назвал %3")
                                    .arg(m.seq)
                                    .arg(member->deviceId, named));
        const bool accepted = proof != MemberProof::broken;
        bool ownKey = false;
        if (key) {
            const std::optional<QByteArray> mine = co_await ownSignature(self);
            ownKey = mine && *mine == *key;
        }
        Message message;
        message.groupId = group.id;
        message.seq = m.seq;
        // A message is own when this device's key signed it, or when an accepted member device
        // belongs to the same user, which covers the person's other devices.
        message.own = ownKey || (member && accepted && member->userId == self->setup.ownUserId);
        if (member && accepted)
            message.senderDeviceId = member->deviceId;
        else if (ownKey)
            message.senderDeviceId = self->setup.ownDeviceId;
        message.time = m.receivedAt;
        message.payload = decodeMessageBody(plain.plaintext);
        message.decrypted = true;
        // A broken proof is logged for each message, an unproven one once per device and group.
        if (member && !accepted) {
            co_await logDecrypt(QStringLiteral("личность автора не подтверждена: № %1, устройство %2")
                                    .arg(m.seq)
                                    .arg(member->deviceId));
        } else if (member && proof == MemberProof::unproven &&
                   !self->unprovenLogged.contains(group.id + QLatin1Char('|') + member->deviceId)) {
            // Accepted on first sight only: told once per device and group.
            self->unprovenLogged.insert(group.id + QLatin1Char('|') + member->deviceId);
            co_await logDecrypt(QStringLiteral("личность автора не доказана: № %1, устройство %2")
                                    .arg(m.seq)
                                    .arg(member->deviceId));
        }
        co_return message;
    }

    static QCoro::Task<std::optional<QByteArray>> ownSignature(std::shared_ptr<State> self)
    {
        if (!self->ownSignatureKey) {
            try {
                self->ownSignatureKey = co_await self->mls().signaturePublicKey();
            } catch (...) {
            }
        }
        std::optional<QByteArray> key = self->ownSignatureKey;
        co_return key;
    }

    static QCoro::Task<MemberProof> memberProof(std::shared_ptr<State> self, MemberRecord member)
    {
        const QString key = proofMemoKey(member);
        // Clearing does not disturb checks that are under way, because those waiting hold the
        // shared result themselves.
        if (self->identityMemo.size() > kProofMemoLimit)
            self->identityMemo.clear();
        std::shared_ptr<SharedResult<MemberProof>> proof;
        if (const auto found = self->identityMemo.find(key); found != self->identityMemo.end()) {
            proof = found->second;
        } else {
            // Without a source of trusted identities an empty one is passed, and verifyMemberProof
            // decides on the member's record alone.
            const TrustedIdentity pinned = self->setup.trustedIdentities
                                               ? self->setup.trustedIdentities->trustedIdentityOf(member.userId)
                                               : TrustedIdentity{};
            proof = SharedResult<MemberProof>::start(
                verifyMemberProof(member, pinned, self->setup.signatureVerifier));
            self->identityMemo[key] = proof;
        }
        const MemberProof verdict = co_await proof->wait();
        co_return verdict;
    }

    // Lets the many messages of one page share a single request for the group. Age is counted from
    // the start: at 29 seconds the lookup is reused, at 30 a new one begins. A failed lookup is
    // kept as nullopt for the same time, so unknown keys do not cause a request each.
    static QCoro::Task<std::optional<GroupRecord>> freshGroup(std::shared_ptr<State> self,
                                                              QString groupId)
    {
        const Clock::time_point now = Clock::now();
        std::shared_ptr<SharedResult<std::optional<GroupRecord>>> lookup;
        if (const auto found = self->groupCache.find(groupId);
            found != self->groupCache.end() && now - found->second.first < kFreshGroupAge) {
            lookup = found->second.second;
        } else {
            lookup = SharedResult<std::optional<GroupRecord>>::start(
                lookUpGroup(self->setup.getGroup, groupId));
            self->groupCache[groupId] = {now, lookup};
        }
        std::optional<GroupRecord> group = co_await lookup->wait();
        co_return group;
    }

    // Tries again to read messages stored as not decrypted and returns how many it recovered. It
    // runs once per group and epoch, and each candidate ends up recovered, given up or left for a
    // later epoch.
    static QCoro::Task<qint64> retryUndecrypted(std::shared_ptr<State> self, GroupRecord group)
    {
        const QList<qint64> undecrypted = co_await self->store().undecryptedSeqs(group.id);
        QSet<qint64> &retried = self->retriedSeqs[group.id];
        QSet<qint64> candidates;
        for (const qint64 seq : undecrypted)
            if (!retried.contains(seq))
                candidates.insert(seq);
        if (candidates.isEmpty())
            co_return 0;
        const std::optional<qint64> epoch = co_await epochNow(self, group.mlsGroupId);
        if (!epoch)
            co_return 0;
        if (const auto last = self->retryEpoch.find(group.id);
            last != self->retryEpoch.end() && last->second == *epoch)
            co_return 0;
        self->retryEpoch[group.id] = *epoch;
        const qint64 smallest = *std::min_element(candidates.begin(), candidates.end());
        // The list starts just after the given seq, hence the minus one: for candidates 12 and 30
        // it asks after 11. No limit is given, so that one request reaches the last candidate.
        const QList<ServerMessage> page =
            co_await self->setup.messagesApi.listMessages(group.id, smallest - 1, std::nullopt);
        QList<Message> recovered;
        for (const ServerMessage &e : page) {
            if (!candidates.contains(e.seq))
                continue;
            // Its commit has not been applied yet, so it stays a candidate for the retry at a
            // later epoch.
            if (!e.deleted && e.epoch > *epoch)
                continue;
            // Only the current epoch and the one before it are tried. At epoch 8, messages of 7
            // and 8 are decrypted, while one of 6 is given up without a try.
            if (!e.deleted && e.epoch >= *epoch - 1) {
                const Decrypted result = co_await decrypt(self, group, e, std::nullopt);
                if (result.message.decrypted) {
                    recovered.append(result.message);
                    continue;
                }
            }
            // Reached by deleted messages, by those of older epochs and by those that failed once
            // more.
            self->retriedSeqs[group.id].insert(e.seq);
        }
        if (!recovered.isEmpty())
            co_await self->store().appendHistoryPage(recovered);
        co_return qint64(recovered.size());
    }

    static QCoro::Task<QList<qint64>> pendingDeletes(std::shared_ptr<State> self, QString groupId,
                                                     QList<qint64> seqs)
    {
        // Returns early because the step below reads the whole history, which most pages without
        // deletions do not need.
        if (seqs.isEmpty())
            co_return QList<qint64>();
        const QList<Message> history = co_await self->store().readPage(groupId);
        co_return plainSeqsAmong(seqs, history);
    }

    // Deletes locally what the server lists as deleted, then asks the server to delete own edits
    // that point at deleted messages. If the list cannot be fetched, nothing is touched and the
    // result is 0. The result counts local removals, not the edits.
    static QCoro::Task<qint64> syncDeletions(std::shared_ptr<State> self, QString groupId)
    {
        std::optional<QList<qint64>> deleted;
        try {
            deleted = co_await self->setup.messagesApi.listDeleted(groupId);
        } catch (const ApiException &) {
        }
        if (!deleted)
            co_return 0;
        const QList<Message> history = co_await self->store().readPage(groupId);
        const qint64 removed = co_await self->store().deleteMessages(
            groupId, plainSeqsAmong(*deleted, history));
        // The history was read before the removal, so messages deleted just now do not carry the
        // flag in it. The known set therefore joins the server's list with those flagged earlier.
        const QSet<qint64> deletedSeqs(deleted->begin(), deleted->end());
        QSet<qint64> known = deletedSeqs;
        for (const Message &message : history)
            if (message.deleted)
                known.insert(message.seq);
        // An own edit of a message that is gone would show its text again on other devices.
        for (const Message &message : history) {
            // With message 5 deleted, an own edit 9 of it is deleted on the server, unless 9 is
            // deleted already. A failed request is skipped and the next edit is still tried.
            if (!message.own || message.deleted || deletedSeqs.contains(message.seq) ||
                !message.payload.edit || !known.contains(message.payload.edit->to))
                continue;
            try {
                co_await self->setup.messagesApi.deleteMessage(groupId, message.seq);
            } catch (const ApiException &) {
            }
        }
        co_return removed;
    }

    // The send takes its place in the group's order at the call, before its encryption.
    static QCoro::Task<void> send(std::shared_ptr<State> self, GroupRecord group,
                                  MessagePayload payload, std::function<void()> onQueued)
    {
        const QString groupId = group.id;
        SendTurn turn;
        if (const auto last = self->postTails.find(groupId); last != self->postTails.end()) {
            turn.previousAnswered = last->second.answered;
            turn.previousDone = last->second.done;
        }
        // Nothing is awaited before this point, so sends stand in line in the order of their calls
        // even if a later one encrypts faster.
        self->postTails.insert_or_assign(groupId, turn);
        std::exception_ptr error;
        try {
            // The turn is passed by reference and lives in this frame, which stays until
            // storeAndPost is finished.
            co_await storeAndPost(self, std::move(group), std::move(payload), std::move(onQueued),
                                  turn);
        } catch (...) {
            error = std::current_exception();
        }
        // A failed send does not hold up the ones after it.
        turn.finishAnswered();
        turn.done->finish();
        // Erased only while this send is still the last in line. A later send has put its own turn
        // here, and removing that would let the next one post out of order.
        if (const auto last = self->postTails.find(groupId);
            last != self->postTails.end() && last->second.done == turn.done)
            self->postTails.erase(last);
        if (error)
            std::rethrow_exception(error);
    }

    // Encrypts, stores in the outbox, waits for the previous send's answer and posts. The delivery
    // result is not reported: an entry that could not be sent stays in the outbox for a flush.
    static QCoro::Task<void> storeAndPost(std::shared_ptr<State> self, GroupRecord group,
                                          MessagePayload payload, std::function<void()> onQueued,
                                          SendTurn &turn)
    {
        const OutboxEntry entry =
            co_await prepareOutgoing(self, std::move(group), std::move(payload), nowMicros());
        // Claimed before it is in the outbox: a flush that lists it while it waits for its turn
        // leaves it to this send instead of posting it ahead of the ones before it.
        QStringList claimed{entry.id};
        self->inFlight.insert(entry.id);
        std::exception_ptr error;
        try {
            co_await self->store().appendOutbox(entry);
            // Called once the entry is on disk and before the wait for the line, so the caller
            // need not wait for the network to show the message.
            if (onQueued)
                onQueued();
            // Waits for the previous answer, not for its recording; takeRecordTurn keeps the order
            // of the recording.
            if (turn.previousAnswered)
                co_await turn.previousAnswered->wait();
            co_await deliver(self, entry, claimed, &turn);
        } catch (...) {
            error = std::current_exception();
        }
        for (const QString &id : claimed)
            self->inFlight.remove(id);
        if (error)
            std::rethrow_exception(error);
    }

    // A fetch asked for while another of the group waits for its turn shares that one.
    static QCoro::Task<qint64> fetchGroup(std::shared_ptr<State> self, GroupRecord group)
    {
        self->knownGroups[group.id] = group;
        std::shared_ptr<SharedResult<qint64>> fetch;
        if (const auto queued = self->queuedFetches.find(group.id);
            queued != self->queuedFetches.end()) {
            fetch = queued->second;
        } else {
            const auto started = std::make_shared<bool>(false);
            // Returns the task of fetchInQueue and is no coroutine itself, so its captures need
            // not outlive the call.
            std::function<QCoro::Task<qint64>()> task = [self, group, started] {
                return fetchInQueue(self, group, started);
            };
            // The store path is part of the queue key, so the same group in another store has a
            // queue of its own. followedUp wraps the queued task from outside, which keeps the
            // topic work off the queue.
            fetch = SharedResult<qint64>::start(followedUp(
                self, group, groupQueues().run<qint64>({self->store().outboxPath(), group.id},
                                          std::move(task))));
            // With a free queue the fetch begins at once and has already erased its place.
            // Registering it now would leave it there for good, and later asks would share a fetch
            // that is over.
            if (!*started && !fetch->done())
                self->queuedFetches[group.id] = fetch;
        }
        const qint64 count = co_await fetch->wait();
        co_return count;
    }

    // An own message the server numbered past messages not fetched yet is stored by the fetch
    // that brings them; a failure to reach the server leaves that to the next fetch.
    static QCoro::Task<void> fetchHeldBack(std::shared_ptr<State> self, QString groupId)
    {
        const std::optional<GroupRecord> group = co_await groupFor(self, groupId);
        if (!group)
            co_return;
        try {
            co_await fetchGroup(self, *group);
        } catch (const ApiException &) {
        }
    }

    static QCoro::Task<QList<OutboxEntry>>
    prepareMany(std::shared_ptr<State> self, GroupRecord group, QList<MessagePayload> payloads)
    {
        QList<OutboxEntry> entries;
        for (const MessagePayload &payload : payloads)
            entries.append(co_await prepareOutgoing(self, group, payload, nowMicros()));
        // Written in one call after all are encrypted, so if one payload fails to encrypt, none is
        // stored. Posting them is left to the caller.
        co_await self->store().appendOutboxEntries(entries);
        co_return entries;
    }

    // The history followed by the outbox, which is the order the topic decisions and
    // TopicsState::fromMessages are given. Waiting entries appear as messages of this device.
    static QCoro::Task<QList<Message>> messagesOf(std::shared_ptr<State> self, QString groupId)
    {
        QList<Message> messages = co_await self->store().readPage(groupId);
        const QList<OutboxEntry> pending = co_await self->store().outboxEntries(groupId);
        for (const OutboxEntry &entry : pending)
            messages.append(Message::fromOutboxEntry(entry, self->setup.ownDeviceId));
        co_return messages;
    }

    static MessagePayload servicePayload(const TopicOp &op)
    {
        return MessagePayload{.topicOp = op, .service = true};
    }

    // Sends the extra payloads and then the topics as this device knows them, its unsent
    // operations included. All entries are in the outbox before the first post, so a part that
    // cannot be posted now is left for a later flush.
    static QCoro::Task<void> sendTopicSnapshot(std::shared_ptr<State> self, GroupRecord group,
                                               QList<MessagePayload> extraPayloads)
    {
        const TopicsState topics = TopicsState::fromMessages(co_await messagesOf(self, group.id));
        // Measures the operation inside the service payload it is sent in, as the limit applies to
        // that whole body.
        const TopicOpMeasure measure = [](const TopicOp &op) {
            return encodeMessagePayload(servicePayload(op)).size();
        };
        QList<MessagePayload> payloads = std::move(extraPayloads);
        // The parts share one random set id, by which the receiver knows that they belong
        // together.
        for (const TopicOp &part : splitTopicSnapshot(topics, randomMessageId(), measure))
            payloads.append(servicePayload(part));
        const QList<OutboxEntry> entries = co_await prepareMany(self, group, std::move(payloads));
        for (const OutboxEntry &entry : entries)
            co_await sendEntry(self, entry, false);
    }

    static QCoro::Task<void> answerTopicAsk(std::shared_ptr<State> self, GroupRecord group)
    {
        // A solo chat has no other person's device to inform.
        if (group.isSolo)
            co_return;
        QList<MessagePayload> noExtras;
        co_await sendTopicSnapshot(self, std::move(group), std::move(noExtras));
    }

    std::chrono::milliseconds topicAnswerDelay()
    {
        if (setup.topicAnswerDelay)
            return setup.topicAnswerDelay();
        // 2000 plus 0 to 5999 ms. Devices that see the same ask thus wake at different times, and
        // the later ones find the answer already there.
        return std::chrono::milliseconds(2000 + topicAskRandom.bounded(6000));
    }

    // Asks for missing topics, notes whether to look again, and answers another device's pending
    // ask after a wait. Failures are swallowed, because the fetch that led here has already given
    // its result. Two reads of the messages are needed: one to decide, and one after the wait to
    // see whether the answer is still wanted.
    static QCoro::Task<void> topicFollowUp(std::shared_ptr<State> self, GroupRecord group)
    {
        const QString deviceId = self->setup.ownDeviceId;
        bool answer = false;
        try {
            const QList<Message> messages = co_await messagesOf(self, group.id);
            const Micros now = nowMicros();
            if (shouldAskTopics(messages, group.joinedAtSeq, now, deviceId)) {
                // A failed ask is made again at the next look.
                MessagePayload ask = topicAskPayload();
                std::function<void()> noCallback;
                try {
                    co_await send(self, group, std::move(ask), std::move(noCallback));
                } catch (...) {
                }
            }
            // Runs after a failed ask too, so a device that lacks its topics is scheduled to look
            // again.
            self->topicSchedule.noteLack(group.id,
                                         lacksTopics(messages, group.joinedAtSeq, deviceId), now);
            answer = pendingTopicAsk(messages, group.joinedAtSeq, deviceId) &&
                     !self->topicAnswering.contains(group.id);
        } catch (...) {
        }
        if (!answer)
            co_return;
        // Nothing is awaited between the check above and this insert, so a second follow-up of the
        // group sees it and does not answer as well.
        self->topicAnswering.insert(group.id);
        try {
            co_await QCoro::sleepFor(self->topicAnswerDelay());
            // Another device's answer may have come in meanwhile.
            const QList<Message> again = co_await messagesOf(self, group.id);
            if (pendingTopicAsk(again, group.joinedAtSeq, deviceId))
                co_await answerTopicAsk(self, group);
        } catch (...) {
        }
        // Also reached after a failure; otherwise the group would stay marked and get no more
        // answers in this session.
        self->topicAnswering.remove(group.id);
    }

    // The topic follow-up runs after the fetch has left the group's queue and on its own.
    static QCoro::Task<qint64> followedUp(std::shared_ptr<State> self, GroupRecord group,
                                          QCoro::Task<qint64> fetch)
    {
        // An exception of the fetch passes on from here, so no follow-up starts after a failed
        // fetch.
        const qint64 count = co_await std::move(fetch);
        if (self->topicSchedule.isDue(group, count, nowMicros()))
            spawnGuarded(topicFollowUp(self, group), CrashSource::sync);
        co_return count;
    }
};

SyncEngine::SyncEngine(SyncEngineSetup setup)
    : m_state(std::make_shared<State>(std::move(setup)))
{}

// Gives up the engine's hold on the State alone; coroutines still running keep theirs until they
// end.
SyncEngine::~SyncEngine() = default;

const SyncEngineEvents &SyncEngine::events() const
{
    return m_state->events;
}

QSet<QString> SyncEngine::goneGroups() const
{
    return m_state->goneGroups;
}

// Like most methods below, it is no coroutine but hands on the State's task, which has its own
// copy of the shared pointer.
QCoro::Task<void> SyncEngine::send(GroupRecord group, MessagePayload payload,
                                   std::function<void()> onQueued)
{
    return State::send(m_state, std::move(group), std::move(payload), std::move(onQueued));
}

QCoro::Task<OutboxEntry> SyncEngine::prepareOutgoing(GroupRecord group, MessagePayload payload)
{
    return State::prepareOutgoing(m_state, std::move(group), std::move(payload), nowMicros());
}

QCoro::Task<QList<OutboxEntry>> SyncEngine::prepareMany(GroupRecord group,
                                                        QList<MessagePayload> payloads)
{
    return State::prepareMany(m_state, std::move(group), std::move(payloads));
}

// Force posts an entry that is held after too many refusals, as a retry by the user needs. It does
// not override an entry being posted or already gone.
QCoro::Task<DeliveryState> SyncEngine::sendEntry(OutboxEntry entry, bool force)
{
    return State::sendEntry(m_state, std::move(entry), force);
}

// Takes the same path as an accepted post, so a seq beyond the next one is left to a fetch here
// too.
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

// Flushes the groups one after another, in the order of their first entry in the outbox, each in
// its own queue. An exception from one group ends the run before the groups after it.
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

QCoro::Task<qint64> SyncEngine::fetchGroup(GroupRecord group)
{
    return State::fetchGroup(m_state, std::move(group));
}

// Runs outside the group queue, so the caller must see to it that no other fetch of the group is
// running. The feed is taken by reference and has to live until the task is done.
QCoro::Task<FetchPageResult> SyncEngine::fetchPage(GroupRecord group, CommitFeed &commits)
{
    return State::fetchPage(m_state, std::move(group), commits);
}

QCoro::Task<Message> SyncEngine::decryptAndCheck(GroupRecord group, ServerMessage message,
                                                 std::optional<Message> ownFallback)
{
    const Decrypted result =
        co_await State::decrypt(m_state, std::move(group), std::move(message), std::move(ownFallback));
    // Only the message is returned. Its material stays held under its mark until a fetchPage finds
    // the seq at or below the last stored one.
    co_return result.message;
}

QCoro::Task<qint64> SyncEngine::retryUndecrypted(GroupRecord group)
{
    return State::retryUndecrypted(m_state, std::move(group));
}

QCoro::Task<qint64> SyncEngine::syncDeletionsQueued(QString groupId)
{
    std::function<QCoro::Task<qint64>()> task = [self = m_state, groupId] {
        return State::syncDeletions(self, groupId);
    };
    return runInGroupQueue<qint64>(groupId, std::move(task));
}

// Runs at once, outside the group's queue, unlike syncDeletionsQueued.
QCoro::Task<qint64> SyncEngine::syncDeletions(QString groupId)
{
    return State::syncDeletions(m_state, std::move(groupId));
}

QCoro::Task<QList<qint64>> SyncEngine::pendingDeletes(QString groupId, QList<qint64> seqs)
{
    return State::pendingDeletes(m_state, std::move(groupId), std::move(seqs));
}

void SyncEngine::markGroupGone(const QString &groupId)
{
    m_state->markGroupGone(groupId);
}

// Checks the member record in the given group and does not look up a newer one. A device that is
// not in it counts as broken, the same verdict as a failed proof.
QCoro::Task<MemberProof> SyncEngine::authorProof(GroupRecord group, QString deviceId)
{
    for (const MemberRecord &member : group.members) {
        if (member.deviceId == deviceId) {
            const MemberProof proof = co_await State::memberProof(m_state, member);
            co_return proof;
        }
    }
    co_return MemberProof::broken;
}

QCoro::Task<QList<Message>> SyncEngine::messagesOf(QString groupId)
{
    return State::messagesOf(m_state, std::move(groupId));
}

QCoro::Task<void> SyncEngine::topicFollowUp(GroupRecord group)
{
    return State::topicFollowUp(m_state, std::move(group));
}

QCoro::Task<void> SyncEngine::answerTopicAsk(GroupRecord group)
{
    return State::answerTopicAsk(m_state, std::move(group));
}

QCoro::Task<void> SyncEngine::sendTopicSnapshot(GroupRecord group,
                                                QList<MessagePayload> extraPayloads)
{
    return State::sendTopicSnapshot(m_state, std::move(group), std::move(extraPayloads));
}

// The same path that fetchGroup puts into its queue key.
QString SyncEngine::queueStoreKey() const
{
    return m_state->store().outboxPath();
}

SyncEngine::GroupQueues &SyncEngine::groupQueues()
{
    // One set of queues for the whole process, so engines opened over the same store take turns
    // for a group as well.
    static GroupQueues queues;
    return queues;
}

} // namespace kiveta

/*
 * Brings a group's local history up to the server's. fetchGroup() puts a fetch into the group's
 * queue, fetchInQueue() runs fetchLoop() with the pending commits, and that repeats fetchPage()
 * until a page is not full or a message has to wait for a commit. Each page continues from the
 * last stored seq, so a message left unstored is listed again, while a stored one is passed over.
 * Messages that failed to decrypt get another try in retryUndecrypted() after the own epoch has
 * changed. syncDeletions() is a separate entry that applies the server's list of deletions. Maps
 * in the object carry waits, retries and log keys from one fetch to the next.
 */
#include "app/messaging/sync/history_fetcher.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/crypto/group_failure_text.h"
#include "app/messaging/outbox/history_assembly.h"

#include <algorithm>

namespace kiveta {

namespace {

// The native core keeps a decrypted message's material under this mark until it is dropped.
QString holdMark(const QString &groupId, qint64 seq)
{
    // Group "g1" and seq 42 give "g1|42"; dropStaleHeldKeys() takes the mark apart again by the
    // same prefix, so both must keep this form.
    return groupId + QLatin1Char('|') + QString::number(seq);
}

// A message whose body this device cannot show: deleted, or not decrypted.
Message emptyMessage(const QString &groupId, const ServerMessage &message, bool decrypted)
{
    Message made;
    made.groupId = groupId;
    made.seq = message.seq;
    made.time = message.receivedAt;
    made.payload.service = message.silent;
    made.decrypted = decrypted;
    return made;
}

} // namespace

HistoryFetcher::HistoryFetcher(SyncContext &context, AuthorAttribution &attribution,
                               AfterFetch afterFetch)
    : m_context(context)
    , m_attribution(attribution)
    , m_afterFetch(std::move(afterFetch))
{}

// The next pending commit, applied; none when there is none or it failed (logged once per
// commit, wanted epoch and failure).
QCoro::Task<std::optional<qint64>>
HistoryFetcher::applyNextCommit(std::shared_ptr<HistoryFetcher> self, QString groupId,
                                CommitFeed &feed, std::optional<qint64> wanted)
{
    // Read before the commit is tried, so that the log line can name the epoch of the commit that
    // failed.
    const std::optional<qint64> epoch = feed.nextEpoch();
    if (!epoch)
        co_return std::nullopt;
    std::optional<qint64> applied;
    std::exception_ptr failure;
    try {
        applied = co_await feed.next();
    } catch (...) {
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block; the logging below has to suspend.
        failure = std::current_exception();
    }
    if (!failure)
        co_return applied;
    const QString kind = describeGroupFailure(failure);
    // Without a message that needs the commit, the log names the commit's own epoch as the target.
    const qint64 target = wanted.value_or(*epoch);
    const QString key = QStringLiteral("%1|%2|%3").arg(*epoch).arg(target).arg(kind);
    if (SyncContext::isNewLogKey(self->m_lastCommitLog, groupId, key))
        co_await SyncContext::logDecrypt(
            QStringLiteral("коммит не применился: эпоха %1, ждём ради %2; %3")
                .arg(*epoch)
                .arg(target)
                .arg(kind));
    co_return std::nullopt;
}

QCoro::Task<qint64> HistoryFetcher::fetchLoop(std::shared_ptr<HistoryFetcher> self,
                                              GroupRecord group, CommitFeed &feed)
{
    qint64 total = 0;
    // With 250 new messages the pages hold 100, 100 and 50, and the third ends the loop because it
    // is not full. With exactly 100, a second, empty page ends it.
    for (;;) {
        const FetchPageResult page = co_await fetchPage(self, group, feed);
        total += page.count;
        // A stop returns at once and skips the commits below: the page has already tried the feed
        // as far as it could.
        if (page.stop)
            co_return total;
        if (!page.more)
            break;
    }
    // Commits that no message needed are applied last, so the group's epoch still moves on. The
    // first one that fails ends the loop.
    while (feed.nextEpoch())
        if (!co_await applyNextCommit(self, group.id, feed, std::nullopt))
            break;
    co_return total;
}

QCoro::Task<qint64> HistoryFetcher::fetchInQueue(std::shared_ptr<HistoryFetcher> self,
                                                 GroupRecord group, std::shared_ptr<bool> started)
{
    *started = true;
    // From here on a new ask must queue its own fetch: this one may read the server before the
    // message that prompted the ask is there. The flag above tells fetchGroup() that the turn has
    // already begun.
    self->m_queuedFetches.erase(group.id);
    const SyncEngineSetup &setup = self->m_context.setup;
    std::optional<qint64> total;
    if (setup.runWithPendingCommits) {
        // Shared with the lambda, which is moved into the runner, so its value can still be read
        // here after the runner has failed.
        const auto loopStarted = std::make_shared<bool>(false);
        SyncEngineSetup::CommitTask loop = [self, group, loopStarted](CommitFeed &feed) {
            *loopStarted = true;
            return fetchLoop(self, group, feed);
        };
        std::exception_ptr failure;
        try {
            total = co_await setup.runWithPendingCommits(group, std::move(loop));
        } catch (...) {
            failure = std::current_exception();
        }
        // A runner that failed before the loop (the commits could not be listed) still lets the
        // messages be fetched; a failure of the loop itself is the fetch's.
        if (failure && *loopStarted)
            std::rethrow_exception(failure);
    }
    // Reached when no runner is set or it failed before calling the loop.
    if (!total) {
        CommitFeed none;
        none.client = setup.mlsClient;
        none.mlsGroupId = group.mlsGroupId;
        total = co_await fetchLoop(self, group, none);
    }
    // Runs after the loop because the commits applied there may have changed the epoch, which is
    // what allows a retry. The signal follows even when the count is zero.
    const qint64 count = *total + co_await retryUndecrypted(self, group);
    emit self->m_context.events.groupChanged(group.id);
    co_return count;
}

QCoro::Task<void> HistoryFetcher::dropStaleHeldKeys(std::shared_ptr<HistoryFetcher> self,
                                                    QString groupId, qint64 after)
{
    const MlsClient &mls = self->m_context.mls();
    std::exception_ptr failure;
    // A failure here is recorded and does not stop the page, since leftover material does not
    // prevent fetching.
    try {
        const QStringList held = co_await mls.heldKeys();
        const QString prefix = groupId + QLatin1Char('|');
        QStringList stale;
        for (const QString &mark : held) {
            if (!mark.startsWith(prefix))
                continue;
            bool isNumber = false;
            const qint64 seq = mark.mid(prefix.size()).toLongLong(&isNumber);
            // Marks up to the last stored seq belong to messages the history already has. With 42
            // as the last seq, "g1|42" is dropped and "g1|43" stays, as that message may have been
            // decrypted without reaching the history. A mark whose tail is not a number is left
            // alone.
            if (isNumber && seq <= after)
                stale.append(mark);
        }
        if (!stale.isEmpty())
            co_await mls.dropHeldKeys(std::move(stale));
    } catch (...) {
        failure = std::current_exception();
    }
    // The material stays held until a later page drops it.
    if (failure)
        co_await CrashLog().recordError(failure, CrashSource::decrypt);
}

QCoro::Task<FetchPageResult> HistoryFetcher::fetchPage(std::shared_ptr<HistoryFetcher> self,
                                                       GroupRecord group, CommitFeed &feed)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    const AccountMessageStore &store = context->store();
    const QString &ownDeviceId = context->setup.ownDeviceId;
    const qint64 after = co_await store.lastSeq(group.id);

    // Saves a request when nothing has changed since the last stop. If the fetch stopped after seq
    // 45 in epoch 5, and the last seq is still 45, the epoch still 5 and no commit is pending, the
    // answer is again a stop. A change in one of them forgets the wait and lists the page.
    if (const auto waiting = self->m_waitingForCommit.find(group.id);
        waiting != self->m_waitingForCommit.end()) {
        const auto [waitSeq, waitEpoch] = waiting->second;
        const std::optional<qint64> epoch =
            co_await SyncContext::epochNow(context, group.mlsGroupId);
        if (!feed.nextEpoch() && waitSeq == after && epoch == waitEpoch)
            co_return FetchPageResult{0, false, true};
        self->m_waitingForCommit.erase(group.id);
    }

    // Done before listing, so material left from an earlier page that was stored but not cleaned
    // up is dropped here.
    co_await dropStaleHeldKeys(self, group.id, after);

    const QList<ServerMessage> page =
        co_await context->setup.messagesApi.listMessages(group.id, after, kPageSize);
    // Neither more nor stop is set, so fetchLoop() goes on to the remaining commits.
    if (page.isEmpty())
        co_return FetchPageResult{};
    const QList<qint64> storedList = co_await store.storedSeqs(group.id);
    // Grows with every message of the page, so a seq the server repeats is stored once.
    QSet<qint64> stored(storedList.begin(), storedList.end());

    QList<Message> toStore;
    // The minimum is searched for, so the gap is right even if the page is not sorted by seq.
    qint64 smallest = page.first().seq;
    for (const ServerMessage &m : page)
        smallest = std::min(smallest, m.seq);
    // Seqs the server skipped get service entries. With 10 stored last and 13 the smallest listed,
    // 11 and 12 are filled in. They are marked decrypted because there is no ciphertext to try
    // again, and they do not add to the count.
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

    QList<OutboxEntry> outbox = co_await store.outboxEntries(group.id);
    // Kept up to date in the loop as commits are applied. When it is unknown, messages are not
    // made to wait and go straight to decryption.
    std::optional<qint64> ownEpoch = co_await SyncContext::epochNow(context, group.mlsGroupId);
    QList<qint64> toRemove;
    QStringList marks;
    QStringList sentIds;
    qint64 count = 0;
    bool stop = false;
    for (const ServerMessage &m : page) {
        const bool fromThisDevice = m.senderDeviceId == ownDeviceId;
        if (fromThisDevice) {
            // The server's sender id alone does not confirm an entry: epoch, generation and
            // ciphertext must all be equal as well.
            const auto match = std::find_if(outbox.begin(), outbox.end(), [&m](const auto &e) {
                return e.epoch == m.epoch && e.generation == m.generation &&
                       e.ciphertext == m.ciphertext;
            });
            if (match != outbox.end()) {
                // An entry whose message is already stored is still confirmed and leaves the
                // outbox; it is just not stored or counted twice.
                if (!stored.contains(m.seq)) {
                    Message own = Message::fromOutboxEntry(*match, ownDeviceId);
                    own.seq = m.seq;
                    own.time = m.receivedAt;
                    own.outboxId.reset();
                    own.held = false;
                    toStore.append(own);
                    stored.insert(m.seq);
                    ++count;
                }
                // The id is taken before the erase, which invalidates the iterator. Erasing keeps
                // a repeated message from matching the same entry again.
                sentIds.append(match->id);
                outbox.erase(match);
                continue;
            }
        }
        // Nothing is stored again for these; a deletion the server reports for one of them is
        // collected and carried out after the page is written.
        if (stored.contains(m.seq) ||
            (fromThisDevice && context->sentSeqs[group.id].contains(m.seq))) {
            if (m.deleted)
                toRemove.append(m.seq);
            continue;
        }
        // A deleted message needs no key, so it does not wait for a commit.
        if (ownEpoch && !m.deleted) {
            // For a message of epoch 7 and an own epoch of 5, commits are applied until the epoch
            // reaches 7. If the feed ends or fails at 6, the page stops below.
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
                if (SyncContext::isNewLogKey(self->m_lastWaitLog, group.id, key))
                    co_await SyncContext::logDecrypt(
                        QStringLiteral("ждём коммита: № %1, эпоха сообщения %2, своя %3")
                            .arg(m.seq)
                            .arg(m.epoch)
                            .arg(*ownEpoch));
                // The message is left unstored on purpose: a placeholder would move the last seq
                // past it, and the next fetch would not list it. What came before it on the page
                // is still written.
                stop = true;
                break;
            }
        }
        Decrypted result;
        if (m.deleted) {
            result.message = emptyMessage(group.id, m, true);
            // There is no signature to check on a deleted message, so the sender and the own flag
            // come from the server's fields.
            result.message.senderDeviceId = m.senderDeviceId.value_or(QString());
            result.message.own =
                m.senderDeviceId == ownDeviceId || m.senderUserId == context->setup.ownUserId;
            result.message.deleted = true;
        } else {
            std::optional<Message> fallback;
            if (fromThisDevice) {
                // This device cannot read its own ciphertext back once the entry is gone.
                fallback = emptyMessage(group.id, m, m.silent);
                fallback->senderDeviceId = ownDeviceId;
                fallback->own = true;
            }
            result = co_await decrypt(self, group, m, std::move(fallback));
        }
        toStore.append(result.message);
        stored.insert(m.seq);
        // Placeholders and fallbacks have no mark to drop, as their decryption did not succeed.
        if (result.fromDecrypt && result.message.decrypted)
            marks.append(holdMark(group.id, m.seq));
        ++count;
    }

    // The page goes to the history as one write; only then do the outbox entries it confirms
    // leave the outbox, so a crash in between loses nothing.
    if (!toStore.isEmpty())
        co_await store.appendHistoryPage(toStore);
    for (const QString &id : sentIds) {
        co_await store.removeOutboxEntry(id);
        context->settled.insert(id);
    }
    // Comes after the history write: if that throws, this is not reached and the material is still
    // held when the page is fetched again.
    if (!marks.isEmpty()) {
        std::exception_ptr failure;
        try {
            co_await context->mls().dropHeldKeys(std::move(marks));
        } catch (...) {
            failure = std::current_exception();
        }
        // The material stays held until the next page drops what is stored.
        if (failure)
            co_await CrashLog().recordError(failure, CrashSource::decrypt);
    }
    const QList<qint64> removals = co_await pendingDeletes(self, group.id, toRemove);
    co_await store.deleteMessages(group.id, removals);
    // The last seq is read again because the page was just written. If the page began at 41 and
    // stopped at 46 in epoch 5, the entry is {45, 5}, which the next call compares with what it
    // finds.
    if (stop && ownEpoch) {
        const qint64 last = co_await store.lastSeq(group.id);
        self->m_waitingForCommit[group.id] = {last, *ownEpoch};
    } else {
        self->m_waitingForCommit.erase(group.id);
    }
    // Whether there is more depends on what the server sent, not on the count: a full page of
    // already stored messages counts zero and must not end the loop.
    co_return FetchPageResult{count, page.size() >= kPageSize, stop};
}

QCoro::Task<HistoryFetcher::Decrypted> HistoryFetcher::decrypt(std::shared_ptr<HistoryFetcher> self,
                                                               GroupRecord group, ServerMessage m,
                                                               std::optional<Message> ownFallback)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    const QString mark = holdMark(group.id, m.seq);
    std::optional<DecryptedMessage> plain;
    std::exception_ptr failure;
    // One failure is followed by a second attempt with the same mark. If both fail, the later
    // exception is the one described in the log.
    for (int attempt = 0; attempt < 2 && !plain; ++attempt) {
        try {
            plain = co_await context->mls().decrypt(group.mlsGroupId, m.ciphertext, mark);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (plain) {
        const std::shared_ptr<AuthorAttribution> attribution = partOf(self, self->m_attribution);
        Message attributed = co_await AuthorAttribution::attribute(attribution, group, m, *plain);
        co_return Decrypted{std::move(attributed), true};
    }
    // An own message that cannot be read back is expected, so the fallback is returned without a
    // log line.
    if (ownFallback)
        co_return Decrypted{*ownFallback, false};
    const QString text = describeGroupFailure(failure);
    const std::optional<qint64> epoch = co_await SyncContext::epochNow(context, group.mlsGroupId);
    const QString ownText = epoch ? QString::number(*epoch) : QStringLiteral("неизвестна");
    // The seq is left out of the key, so a run of messages failing for the same reason in the same
    // epochs does not fill the log.
    const QString key = QStringLiteral("%1|%2|%3").arg(text).arg(m.epoch).arg(ownText);
    if (SyncContext::isNewLogKey(self->m_lastDecryptLog, group.id, key))
        co_await SyncContext::logDecrypt(
            QStringLiteral("не расшифровано: %1; № %2, эпоха сообщения %3, своя %4")
                .arg(text)
                .arg(m.seq)
                .arg(m.epoch)
                .arg(ownText));
    // Without a key that signed it, the message belongs to nobody, whatever the server says.
    co_return Decrypted{emptyMessage(group.id, m, false), false};
}

QCoro::Task<qint64> HistoryFetcher::retryUndecrypted(std::shared_ptr<HistoryFetcher> self,
                                                     GroupRecord group)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    const QList<qint64> undecrypted = co_await context->store().undecryptedSeqs(group.id);
    QSet<qint64> &retried = self->m_retriedSeqs[group.id];
    QSet<qint64> candidates;
    // Seqs that were given up earlier are skipped, so they do not cause another listing.
    for (const qint64 seq : undecrypted)
        if (!retried.contains(seq))
            candidates.insert(seq);
    if (candidates.isEmpty())
        co_return 0;
    const std::optional<qint64> epoch = co_await SyncContext::epochNow(context, group.mlsGroupId);
    if (!epoch)
        co_return 0;
    // Another try in the same epoch is pointless, so a group is retried at most once until its
    // epoch changes.
    if (const auto last = self->m_retryEpoch.find(group.id);
        last != self->m_retryEpoch.end() && last->second == *epoch)
        co_return 0;
    self->m_retryEpoch[group.id] = *epoch;
    // Listing starts after the given seq, so one less than the smallest candidate includes that
    // candidate.
    const qint64 smallest = *std::min_element(candidates.begin(), candidates.end());
    const QList<ServerMessage> page =
        co_await context->setup.messagesApi.listMessages(group.id, smallest - 1, std::nullopt);
    QList<Message> recovered;
    for (const ServerMessage &e : page) {
        if (!candidates.contains(e.seq))
            continue;
        // Its commit is not applied yet, so it stays a candidate for a later epoch.
        if (!e.deleted && e.epoch > *epoch)
            continue;
        // The current epoch and the one before it are tried. In epoch 10, messages of 9 and 10 are
        // decrypted, 11 was left for later above, and 8 or older are given up without a try.
        if (!e.deleted && e.epoch >= *epoch - 1) {
            const Decrypted result = co_await decrypt(self, group, e, std::nullopt);
            if (result.message.decrypted) {
                recovered.append(result.message);
                continue;
            }
        }
        // Deleted, too old or failed again: the seq is not tried any more during this object's
        // life.
        self->m_retriedSeqs[group.id].insert(e.seq);
    }
    // The recovered messages' material stays held here; dropStaleHeldKeys() drops it on a later
    // page.
    if (!recovered.isEmpty())
        co_await context->store().appendHistoryPage(recovered);
    co_return qint64(recovered.size());
}

QCoro::Task<QList<qint64>> HistoryFetcher::pendingDeletes(std::shared_ptr<HistoryFetcher> self,
                                                          QString groupId, QList<qint64> seqs)
{
    // Avoids reading the history on the usual page, which reports no deletions of stored messages.
    if (seqs.isEmpty())
        co_return QList<qint64>();
    const QList<Message> history = co_await self->m_context.store().readPage(groupId);
    co_return plainSeqsAmong(seqs, history);
}

QCoro::Task<qint64> HistoryFetcher::syncDeletions(std::shared_ptr<HistoryFetcher> self,
                                                  QString groupId)
{
    const std::shared_ptr<SyncContext> context = self->context(self);
    MessagesApi &api = context->setup.messagesApi;
    std::optional<QList<qint64>> deleted;
    try {
        deleted = co_await api.listDeleted(groupId);
    } catch (const ApiException &) {
        // Deletions are listed again at the next sync.
    }
    // A failed listing removes nothing and does not reach the caller as an error; exceptions other
    // than ApiException do.
    if (!deleted)
        co_return 0;
    // Read before the deletion, because the search for leftover edits below needs the messages as
    // they were.
    const QList<Message> history = co_await context->store().readPage(groupId);
    const qint64 removed =
        co_await context->store().deleteMessages(groupId, plainSeqsAmong(*deleted, history));
    const QSet<qint64> deletedSeqs(deleted->begin(), deleted->end());
    // Combines the seqs the server lists as deleted with those already marked deleted here, so an
    // edit is found whichever side knows that its target is gone.
    QSet<qint64> known = deletedSeqs;
    for (const Message &message : history)
        if (message.deleted)
            known.insert(message.seq);
    // An own edit of a message that is gone would show its text again on other devices.
    for (const Message &message : history) {
        // If own message 20 edits 12, and 12 is gone while 20 is not, 20 is deleted on the server.
        // Edits handled this way are not part of the returned count.
        if (!message.own || message.deleted || deletedSeqs.contains(message.seq) ||
            !message.payload.edit || !known.contains(message.payload.edit->to))
            continue;
        try {
            co_await api.deleteMessage(groupId, message.seq);
        } catch (const ApiException &) {
            // The edit stays in the history, so the next sync of deletions tries again.
        }
    }
    co_return removed;
}

QCoro::Task<qint64> HistoryFetcher::fetchGroup(std::shared_ptr<HistoryFetcher> self,
                                               GroupRecord group)
{
    self->m_context.knownGroups[group.id] = group;
    std::shared_ptr<SharedResult<qint64>> fetch;
    // Sharing is right only for a fetch that has not begun: it will read the server later than
    // this ask, so it covers what the caller wants.
    if (const auto queued = self->m_queuedFetches.find(group.id);
        queued != self->m_queuedFetches.end()) {
        fetch = queued->second;
    } else {
        const auto started = std::make_shared<bool>(false);
        std::function<QCoro::Task<qint64>()> task = [self, group, started] {
            return fetchInQueue(self, group, started);
        };
        // The store path is part of the queue's key, so the same group id in another store has its
        // own queue.
        const QString store = self->m_context.store().outboxPath();
        fetch = SharedResult<qint64>::start(followedUp(
            self, group, syncGroupQueues().run<qint64>({store, group.id}, std::move(task))));
        // The task may have begun, or the fetch ended, inside start(). fetchInQueue() has then
        // already done its erase, and an entry added now would stay and hand later asks an old
        // result.
        if (!*started && !fetch->done())
            self->m_queuedFetches[group.id] = fetch;
    }
    const qint64 count = co_await fetch->wait();
    co_return count;
}

// What follows a fetch runs after it has left the group's queue.
QCoro::Task<qint64> HistoryFetcher::followedUp(std::shared_ptr<HistoryFetcher> self,
                                               GroupRecord group, QCoro::Task<qint64> fetch)
{
    const qint64 count = co_await std::move(fetch);
    // Part of the shared result, so it runs once per fetch, however many callers wait, and before
    // they get the count. A fetch that throws skips it.
    if (self->m_afterFetch)
        self->m_afterFetch(group, count);
    co_return count;
}

} // namespace kiveta

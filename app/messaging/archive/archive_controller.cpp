/*
 * Moves chat history between the local message store and the server archive, in both directions.
 * restoreOnFirstStart and backfill bring archived messages back through readBack and addNow, which
 * skips seqs known to be stored; catchUp sends stored messages to the archive, starting from a
 * cursor per chat. These three load the archive key first and stop when the writer cannot write.
 * Long-running work holds its own pointer to the shared State and so does not need the controller
 * while it is suspended.
 */
#include "app/messaging/archive/archive_controller.h"

#include "app/server/api_failure.h"

#include <algorithm>

namespace kiveta {

ArchiveController::ArchiveController(AccountMessageStore store,
                                     std::shared_ptr<const ArchiveWriter> writer,
                                     ArchiveFlags flags, DeletedSeqsLookup deletedSeqs)
    : m_state(std::make_shared<State>(
          State{std::move(store), std::move(writer), std::move(flags), std::move(deletedSeqs), {}}))
{}

// A chat's stored seqs are read from the store once and then looked up in memory; readBack clears
// them so that each run starts from what the store holds by then.
QCoro::Task<bool> ArchiveController::addNow(std::shared_ptr<State> state, Message message)
{
    const QString groupId = message.groupId;
    if (!state->storedSeqs.contains(groupId)) {
        const QList<qint64> seqs = co_await state->store.storedSeqs(groupId);
        state->storedSeqs.insert(groupId, QSet<qint64>(seqs.begin(), seqs.end()));
    }
    if (state->storedSeqs.constFind(groupId)->contains(message.seq))
        co_return false;
    co_await state->store.appendHistory(std::move(message), false);
    co_return true;
}

QCoro::Task<bool> ArchiveController::addFromArchive(Message message)
{
    return addNow(m_state, std::move(message));
}

QCoro::Task<BackfillResult> ArchiveController::readBack(std::shared_ptr<State> state,
                                                        OtherEntrySink onOther,
                                                        ArchiveProgress progress)
{
    state->storedSeqs.clear();
    ArchivedMessageSink onMessage = [state](Message message) {
        return addNow(state, std::move(message));
    };
    const std::shared_ptr<const ArchiveWriter> writer = state->writer;
    BackfillResult result = co_await writer->backfillPages(std::move(onMessage), std::move(onOther),
                                                           std::move(progress));
    co_return result;
}

// None means that no run took place or that it gave no result; a number, 0 included, means that
// one did.
QCoro::Task<std::optional<qint64>> ArchiveController::restoreOnFirstStart(OtherEntrySink onOther,
                                                                          ArchiveProgress progress)
{
    const std::shared_ptr<State> state = m_state;
    co_await state->writer->loadKey();
    if (!state->writer->canWrite() || state->flags.restored())
        co_return std::nullopt;
    std::function<QCoro::Task<BackfillResult>()> run = [state, onOther, progress] {
        return readBack(state, onOther, progress);
    };
    const std::optional<BackfillResult> result = co_await runOptionalCall<BackfillResult>(
        QStringLiteral("восстановление истории из архива"), std::move(run));
    if (!result)
        co_return std::nullopt;
    // Entries skipped for want of a connection are read on the next start.
    if (result->complete)
        co_await state->flags.markRestored();
    co_return std::optional<qint64>(result->count);
}

// Unlike restoreOnFirstStart this neither asks nor sets the restored flag, so an earlier restore
// does not keep it from running; other entries and progress get no receiver.
QCoro::Task<std::optional<qint64>> ArchiveController::backfill()
{
    const std::shared_ptr<State> state = m_state;
    co_await state->writer->loadKey();
    if (!state->writer->canWrite())
        co_return std::nullopt;
    std::function<QCoro::Task<BackfillResult>()> run = [state] { return readBack(state, {}, {}); };
    const std::optional<BackfillResult> result = co_await runOptionalCall<BackfillResult>(
        QStringLiteral("добор истории из архива"), std::move(run));
    if (!result)
        co_return std::nullopt;
    co_return std::optional<qint64>(result->count);
}

QCoro::Task<QSet<qint64>> ArchiveController::deletedOf(std::shared_ptr<State> state,
                                                       QString groupId)
{
    QSet<qint64> deleted;
    if (!state->deletedSeqs)
        co_return deleted;
    // A catch block may not contain co_await, so the error is carried out of it and reported
    // afterwards.
    std::optional<ApiException> refusal;
    try {
        QCoro::Task<QList<qint64>> lookup = state->deletedSeqs(groupId);
        const QList<qint64> seqs = co_await std::move(lookup);
        deleted = QSet<qint64>(seqs.begin(), seqs.end());
    } catch (const ApiException &error) {
        refusal.emplace(error);
    }
    // A failure without a status is not reported. In either case the set stays empty, and
    // catchUpChat then stops at the hole.
    if (refusal && refusal->status)
        co_await CrashLog().reportError(QStringLiteral("удалённые сообщения для архива: ") +
                                            QString::number(*refusal->status),
                                        CrashSource::optional);
    co_return deleted;
}

// Take cursor 4 and stored seqs 5, 6 and 8. If writeRun stops at 6, the next stored seq is 8 and
// not 7, so the deleted seqs are looked up; if they contain 7, another pass starts from 6 with
// that knowledge, and once it returns 8 the cursor is raised to 8.
QCoro::Task<void> ArchiveController::catchUpChat(std::shared_ptr<State> state, QString groupId,
                                                 qint64 cursor)
{
    const qint64 last = co_await state->store.lastSeq(groupId);
    if (cursor >= last)
        co_return;
    const std::shared_ptr<const ArchiveWriter> writer = state->writer;
    qint64 reached = cursor;
    std::optional<QSet<qint64>> deleted;
    // No list has -1 messages, so the first page is never taken for the end.
    qsizetype read = -1;
    for (;;) {
        // The store hands a chat out a page at a time, each call adding the next page.
        const QList<Message> messages = co_await state->store.readPage(groupId);
        reached = co_await writer->writeRun(messages, reached, deleted.value_or(QSet<qint64>()));
        const auto next = std::find_if(messages.begin(), messages.end(),
                                       [reached](const Message &m) { return m.seq > reached; });
        if (next != messages.end()) {
            // Stopped before a stored message: a refused write ends the run, and so does a hole
            // once the seqs the server deleted have been taken into account.
            if (next->seq == reached + 1 || deleted)
                break;
            // Reached at most once per chat, because a set value ends the loop at the check above.
            // That check also stops when the next seq is reached + 1: there is no hole then, so
            // asking about deletions could not help.
            deleted = co_await deletedOf(state, groupId);
            if (deleted->isEmpty())
                break;
            continue;
        }
        // A list that did not grow since the last pass means the store has no further page to add.
        if (messages.size() == read || reached >= last)
            break;
        read = messages.size();
    }
    // Saved even when the run stopped early, so the next catch-up resumes from there.
    if (reached > cursor)
        co_await state->flags.raiseCursor(groupId, reached);
}

QCoro::Task<void> ArchiveController::catchUp(QStringList groupIds)
{
    const std::shared_ptr<State> state = m_state;
    co_await state->writer->loadKey();
    if (!state->writer->canWrite())
        co_return;
    const CursorMap cursors = state->flags.cursors();
    for (const QString &groupId : groupIds)
        co_await catchUpChat(state, groupId, cursors.value(groupId, 0));
}

QCoro::Task<bool> ArchiveController::needsOffer()
{
    const std::shared_ptr<State> state = m_state;
    co_await state->writer->loadKey();
    if (!state->writer->canWrite())
        co_return false;
    // The check above spares this request when writing is impossible anyway; canWrite is asked
    // again afterwards because the refreshed settings can change the answer.
    co_await state->writer->refreshSettings();
    co_return state->writer->canWrite() && !state->flags.told();
}

QCoro::Task<bool> ArchiveController::needsPasswordPrompt()
{
    const std::shared_ptr<State> state = m_state;
    // The reference stays valid across the wait because the local pointer keeps the state, and
    // with it the writer, alive.
    const ArchiveWriter &writer = *state->writer;
    // Both keys: the identity key may arrive after the archive key was first read.
    co_await writer.keys().loadArchiveKey();
    if (writer.serverEnabled() == false)
        co_return false;
    if (writer.keys().archiveMasterKey() && writer.keys().accountIdentityKey())
        co_return false;
    co_return !state->flags.asked();
}

QCoro::Task<qint64> ArchiveController::setEnabled(bool enabled)
{
    const std::shared_ptr<State> state = m_state;
    const qint64 removed = co_await state->writer->putSettings(enabled);
    // Comes after the server's answer, so a request that throws leaves the cursors alone. A chat
    // at cursor 120 then starts from 0 in the next catchUp, which matters when the change removed
    // entries from the archive.
    co_await state->flags.forgetCursors();
    co_return removed;
}

QCoro::Task<ArchiveUsage> ArchiveController::usage()
{
    // Asks the server on each call, without loading the key or checking canWrite first.
    const std::shared_ptr<const ArchiveWriter> writer = m_state->writer;
    ArchiveUsage usage = co_await writer->api().usage();
    co_return usage;
}

QCoro::Task<void> ArchiveController::markTold()
{
    return m_state->flags.markTold();
}

QCoro::Task<void> ArchiveController::markAsked()
{
    return m_state->flags.markAsked();
}

} // namespace kiveta

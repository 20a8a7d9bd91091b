/*
 * Seals messages with the account's archive key and uploads them, and downloads and opens them
 * again for a restore. All operations work on one shared state holding the key access, what the
 * server last said about the archive being on, and whether it is full. Refusals pass through
 * guard(), which updates that state, so one "full" or "off" answer stops later writes before they
 * reach the network. Reading does not look at those flags and needs only the key, which loadKey()
 * has to bring into memory first.
 */
#include "app/messaging/archive/archive_writer.h"

#include "app/bridge/core_functions.h"
#include "app/messaging/archive/archive_entry_codec.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kiveta {

// Three outcomes: bytes present means opened; no bytes and unanswered means the server gave no
// answer; no bytes alone means the entry was refused or is unreadable and has been recorded.
struct ArchiveWriter::Opened
{
    std::optional<QByteArray> bytes;
    bool unanswered = false;
};

// The state sits behind a shared pointer that running tasks copy, so an upload still under way
// keeps it alive after the writer is gone.
ArchiveWriter::ArchiveWriter(ArchiveApi api, AccountKeys keys)
    : m_state(std::make_shared<State>(
          State{std::move(api), std::move(keys), CrashLog(), false, std::nullopt, true}))
{}

// serverEnabled is unset until the server has said something, and unset counts as on: only an
// explicit false blocks writing.
bool ArchiveWriter::writable(const State &state)
{
    return state.keys.archiveMasterKey().has_value() && state.serverEnabled != false && !state.full;
}

bool ArchiveWriter::canWrite() const
{
    return writable(*m_state);
}

void ArchiveWriter::markServerOff() const
{
    m_state->serverEnabled = false;
}

// A key already in memory is returned without touching storage. The copied AccountKeys lives in
// the coroutine frame, so loading does not depend on the writer staying alive.
QCoro::Task<std::optional<QByteArray>> ArchiveWriter::loadKey() const
{
    const AccountKeys keys = m_state->keys;
    if (const auto held = keys.archiveMasterKey())
        co_return held;
    std::optional<QByteArray> loaded = co_await keys.loadArchiveKey();
    co_return loaded;
}

// Turns an ApiException into false and lets every other exception through. The refusal is copied
// out of the handler because co_await is not allowed inside catch.
template<typename T>
QCoro::Task<bool> ArchiveWriter::guard(std::shared_ptr<State> state, QCoro::Task<T> call,
                                       QString label)
{
    std::optional<ApiException> refusal;
    try {
        co_await std::move(call);
    } catch (const ApiException &error) {
        refusal.emplace(error);
    }
    if (!refusal)
        co_return true;
    if (refusal->code == QStringLiteral("archive_full")) {
        state->full = true;
        co_await state->log.reportError(QStringLiteral("архив аккаунта переполнен"),
                                        CrashSource::optional);
    } else if (refusal->code == QStringLiteral("archive_off")) {
        // Switching the archive off is a setting, not an error, so nothing is recorded. A failure
        // without a status is not recorded either and changes no state, so later writes are still
        // tried.
        state->serverEnabled = false;
    } else if (refusal->status) {
        co_await state->log.reportError(label + QStringLiteral(": ") +
                                            QString::number(*refusal->status) + QLatin1Char(' ') +
                                            refusal->message,
                                        CrashSource::optional);
    }
    co_return false;
}

// False means the message is not in the archive and may be tried again; true means nothing is left
// to do for it.
QCoro::Task<bool> ArchiveWriter::writeNow(std::shared_ptr<State> state, Message message)
{
    const std::optional<QByteArray> key = state->keys.archiveMasterKey();
    if (!key || state->full || state->serverEnabled == false)
        co_return false;
    // Counts as done although nothing is uploaded; otherwise writeRun() would stop at such a
    // message for good.
    if (!isArchivable(message))
        co_return true;
    QString name = co_await archiveEntryName(*key, message.groupId, std::uint64_t(message.seq));
    QByteArray blob = co_await sealWithArchiveKey(*key, encodeArchiveEntry(message));
    QCoro::Task<bool> put = state->api.put(std::move(name), std::move(blob));
    const bool done = co_await guard(state, std::move(put), QStringLiteral("запись в архив"));
    co_return done;
}

QCoro::Task<bool> ArchiveWriter::write(Message message) const
{
    return writeNow(m_state, std::move(message));
}

// Uploads in windows: QCoro tasks start running when created, so the writes of one window overlap,
// and the next window waits for all of them. If kWritesAhead were 4, ten messages would go as 4, 4
// and 2.
QCoro::Task<void> ArchiveWriter::writeAll(QList<Message> messages) const
{
    const std::shared_ptr<State> state = m_state;
    for (qsizetype first = 0; first < messages.size(); first += kWritesAhead) {
        std::vector<QCoro::Task<bool>> window;
        const qsizetype end = std::min(messages.size(), first + kWritesAhead);
        for (qsizetype i = first; i < end; ++i)
            window.push_back(writeNow(state, messages[i]));
        std::exception_ptr failure;
        // Every task is awaited even after one throws, so none is left running unobserved. The
        // first exception is rethrown afterwards, and no further window starts.
        for (QCoro::Task<bool> &write : window) {
            try {
                co_await std::move(write);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Works on a full archive too, since deleting is what makes room. One refused removal does not
// stop the others.
QCoro::Task<void> ArchiveWriter::deleteEntries(QString groupId, QList<qint64> seqs) const
{
    const std::shared_ptr<State> state = m_state;
    const std::optional<QByteArray> key = state->keys.archiveMasterKey();
    if (!key || state->serverEnabled == false)
        co_return;
    for (const qint64 seq : seqs) {
        // Computed from the key, chat and seq exactly as in writeNow(), so the entry is found
        // without a stored list of names.
        QString name = co_await archiveEntryName(*key, groupId, std::uint64_t(seq));
        QCoro::Task<void> remove = state->api.remove(std::move(name));
        co_await guard(state, std::move(remove), QStringLiteral("удаление из архива"));
    }
}

// Takes state, key and address by value because several fetches overlap. Download and opening
// failures end up in the result instead of being thrown, so one bad entry does not end the
// restore.
QCoro::Task<ArchiveWriter::Opened> ArchiveWriter::fetchEntry(std::shared_ptr<State> state,
                                                             QByteArray key, QString url)
{
    Opened opened;
    std::optional<QString> note;
    CrashSource source = CrashSource::optional;
    try {
        QByteArray blob = co_await state->api.download(std::move(url));
        opened.bytes = co_await openWithArchiveKey(std::move(key), std::move(blob));
    } catch (const ApiException &error) {
        if (error.status)
            note =
                QStringLiteral("запись архива не прочиталась: ") + QString::number(*error.status);
        else
            opened.unanswered = true;
    } catch (const FormatException &error) {
        note = QStringLiteral("запись архива не прочиталась: ") + error.message;
    } catch (...) {
        note = QStringLiteral("запись архива не открылась: ") +
               describeError(std::current_exception());
        source = CrashSource::decrypt;
    }
    // Recorded after the handlers, where co_await is allowed again.
    if (note)
        co_await state->log.reportError(*note, source);
    co_return opened;
}

// Walks the archive from the start, page by page. Entries that are not messages go to onOther if
// it is set. A failed page listing is not caught here and reaches the caller.
QCoro::Task<BackfillResult> ArchiveWriter::backfillPages(ArchivedMessageSink onMessage,
                                                         OtherEntrySink onOther,
                                                         ArchiveProgress progress) const
{
    const std::shared_ptr<State> state = m_state;
    BackfillResult result;
    const std::optional<QByteArray> key = state->keys.archiveMasterKey();
    if (!key)
        co_return result;
    qint64 after = 0;
    for (;;) {
        const ArchivePage page = co_await state->api.list(after);
        const qsizetype total = page.entries.size();
        // Downloads run ahead in small windows; the entries are still handed on in order.
        for (qsizetype first = 0; first < total; first += kDownloadsAhead) {
            std::vector<QCoro::Task<Opened>> window;
            const qsizetype end = std::min(total, first + kDownloadsAhead);
            for (qsizetype i = first; i < end; ++i)
                window.push_back(fetchEntry(state, *key, page.entries[i].url));
            for (QCoro::Task<Opened> &fetch : window) {
                const Opened opened = co_await std::move(fetch);
                // Only a missing answer makes the result incomplete; a refused or unreadable entry
                // is skipped and the run can still count as complete. The rest of the page is
                // handed on either way.
                if (opened.unanswered)
                    result.complete = false;
                if (!opened.bytes)
                    continue;
                std::optional<Message> message = decodeArchiveEntry(*opened.bytes);
                if (!message) {
                    if (onOther)
                        onOther(*opened.bytes);
                    continue;
                }
                QCoro::Task<bool> taken = onMessage(std::move(*message));
                // Awaited before the next entry is handed on, so the sink sees one message at a
                // time. Its answer is not used: count tells how many were handed over, not how
                // many were new.
                co_await std::move(taken);
                ++result.count;
            }
        }
        if (progress)
            progress(result.count);
        // Without a connection the rest would fail the same way; the next run starts over.
        if (!result.complete || !page.nextAfter)
            co_return result;
        after = *page.nextAfter;
    }
}

// Returns the highest seq up to which nothing is missing; messages must be in ascending order.
// With from 5, messages 6, 8, 9, 11 and passable {7}: 6 is written, 7 is passed, 8 and 9 are
// written, and the gap at 10 ends the run with 9.
QCoro::Task<qint64> ArchiveWriter::writeRun(QList<Message> messages, qint64 from,
                                            QSet<qint64> passable) const
{
    const std::shared_ptr<State> state = m_state;
    qint64 reached = from;
    if (!writable(*state))
        co_return reached;
    for (const Message &message : messages) {
        if (message.seq <= reached)
            continue;
        while (message.seq > reached + 1 && passable.contains(reached + 1))
            ++reached;
        if (message.seq != reached + 1)
            break;
        // A failed write ends the run, so the returned seq never covers a message that did not get
        // in, and a later call can resume from it.
        if (!co_await writeNow(state, message))
            break;
        reached = message.seq;
    }
    co_return reached;
}

// A 404 means the server has no such route, and the last known setting stays. Other failures keep
// it too, and a setting that was never learned is reported as on.
QCoro::Task<bool> ArchiveWriter::refreshSettings() const
{
    const std::shared_ptr<State> state = m_state;
    std::optional<ApiException> refusal;
    try {
        const ArchiveSettings settings = co_await state->api.getSettings();
        state->serverEnabled = settings.enabled;
        state->settingsRouteKnown = true;
    } catch (const ApiException &error) {
        refusal.emplace(error);
    }
    if (refusal && refusal->status == 404) {
        state->settingsRouteKnown = false;
    } else if (refusal && refusal->status) {
        co_await state->log.reportError(QStringLiteral("настройки архива: ") +
                                            QString::number(*refusal->status) + QLatin1Char(' ') +
                                            refusal->message,
                                        CrashSource::optional);
    }
    co_return state->serverEnabled.value_or(true);
}

QCoro::Task<qint64> ArchiveWriter::putSettings(bool enabled) const
{
    const std::shared_ptr<State> state = m_state;
    const ArchiveSettings settings = co_await state->api.putSettings(enabled);
    // Takes the server's answer, not the requested value. A failed request throws before this,
    // leaving the state unchanged.
    state->serverEnabled = settings.enabled;
    // Switching on lets writes be tried again; if there is still no room, the next refusal sets
    // the flag anew.
    if (settings.enabled)
        state->full = false;
    co_return settings.removedEntries;
}

} // namespace kiveta

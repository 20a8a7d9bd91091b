/*
 * Opens one account's history and outbox on demand, converts between the model types and the
 * native records, and deletes everything at sign-out. The public methods hand the shared State to
 * static coroutines, so a call in flight keeps it alive after the store object is gone. A call
 * that needs a store awaits openHistory or openOutbox, which check closed and then return the
 * memoised handle or join a running opening; the outbox opens through the history. Appends and
 * removals in the history queue in historyWrites, while reads and outbox calls go straight to the
 * native store.
 */
#include "app/messaging/outbox/account_message_store.h"

#include "app/core/account_file_name.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_folders.h"
#include "app/core/chained_result.h"
#include "app/core/file_lock_map.h"
#include "app/core/shared_result.h"
#include "app/messaging/archive/archive_writer.h"
#include "app/messaging/outbox/history_assembly.h"
#include "app/model/message_body.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace kiveta {

namespace {

using HistoryHandle = std::shared_ptr<const MessageLog>;
using OutboxHandle = std::shared_ptr<const Outbox>;

// The widest creation time a date-time holds, in milliseconds either side of 1970.
constexpr qint64 kMaxCreatedMillis = 8'640'000'000'000'000;

// For an account whose file-name form is `ab` the three paths end in history_ab.bin,
// history_ab.chats and outbox_ab.bin. The check for sealed data in openHistoryNow and the deletion
// in wipe both rely on these names, so a renamed file would be missed by both unless it is moved
// as well.
QString storePath(const QString &accountId, const QString &prefix, const QString &suffix)
{
    return QDir(supportFolder()).filePath(prefix + accountIdForFileName(accountId) + suffix);
}

QString historyPathOf(const QString &accountId)
{
    return storePath(accountId, QStringLiteral("history_"), QStringLiteral(".bin"));
}

QString chatsDirOf(const QString &accountId)
{
    return storePath(accountId, QStringLiteral("history_"), QStringLiteral(".chats"));
}

QString outboxPathOf(const QString &accountId)
{
    return storePath(accountId, QStringLiteral("outbox_"), QStringLiteral(".bin"));
}

QList<qint64> signedSeqs(const QList<std::uint64_t> &seqs)
{
    QList<qint64> result;
    result.reserve(seqs.size());
    for (const std::uint64_t seq : seqs)
        result.append(signedSeq(seq));
    return result;
}

void removeFile(const QString &path)
{
    QFile file(path);
    // A file that does not exist counts as removed, which lets a wipe that failed halfway be run
    // again.
    if (file.exists() && !file.remove())
        throw FileSystemError(path, file.errorString());
}

// A store file and the write-ahead log and shared-memory index the database keeps beside it.
void removeStoreFile(const QString &path)
{
    removeFile(path);
    removeFile(path + QStringLiteral("-wal"));
    removeFile(path + QStringLiteral("-shm"));
    removeFile(path + QStringLiteral("-journal"));
}

} // namespace

OutboxRecord outboxRecordOf(const OutboxEntry &entry)
{
    OutboxRecord record;
    record.id = entry.id;
    record.groupId = entry.groupId;
    record.epoch = std::uint64_t(entry.epoch);
    // The generation is stored in 32 bits, so only values from 0 to 4294967295 come back
    // unchanged.
    record.generation = std::uint32_t(entry.generation);
    record.createdAt = toMillis(entry.created);
    record.payload = encodeMessagePayload(entry.payload);
    record.ciphertext = entry.ciphertext;
    return record;
}

OutboxEntry outboxEntryOf(const OutboxRecord &record)
{
    // Checked before fromMillis sees the number. The exception also ends outboxEntries, so one
    // selected record out of range fails that whole read.
    if (record.createdAt > kMaxCreatedMillis || record.createdAt < -kMaxCreatedMillis)
        throw FormatException(QStringLiteral("outbox entry %1: creation time %2 out of range")
                                  .arg(record.id)
                                  .arg(record.createdAt));
    OutboxEntry entry;
    entry.id = record.id;
    entry.groupId = record.groupId;
    // The native epoch is unsigned and the model's is signed: a stored value above
    // 9223372036854775807 is capped there instead of turning negative.
    entry.epoch = qint64(std::min<std::uint64_t>(record.epoch, std::numeric_limits<qint64>::max()));
    entry.generation = qint64(record.generation);
    entry.created = fromMillis(record.createdAt);
    entry.payload = decodeMessageBody(record.payload);
    entry.held = record.held;
    entry.ciphertext = record.ciphertext;
    return entry;
}

// The payload is stored in the encoded body form, as in the outbox. The way back is
// Message::fromLogEntry, which readPage and latest use.
LogEntry logEntryOf(const Message &message)
{
    LogEntry entry;
    entry.groupId = message.groupId;
    entry.seq = std::uint64_t(message.seq);
    entry.senderDeviceId = message.senderDeviceId;
    entry.own = message.own;
    entry.sentAt = toMillis(message.time);
    entry.decrypted = message.decrypted;
    entry.payload = encodeMessagePayload(message.payload);
    entry.deleted = message.deleted;
    return entry;
}

// What readPage has collected of one chat, with the cursor to go on from. The messages stay as
// they were read, before mergeBySeq, because their number is passed to the history together with
// the cursor.
struct CachedPage
{
    QString chatId;
    QByteArray cursor;
    QList<Message> messages;
};

// The state behind all copies of a store. Its coroutines are static and take the shared pointer by
// value: the coroutine frame then owns a reference, where a member coroutine would hold a bare
// `this` across its suspensions.
struct AccountMessageStore::State
{
    State(const QString &accountId_, SecureStorage storage,
          std::shared_ptr<const ArchiveWriter> archiveWriter_)
        : accountId(accountId_)
        , keySlot(accountId_, QStringLiteral("message_log"), std::move(storage))
        , archiveWriter(std::move(archiveWriter_))
    {}

    QString accountId;
    // One slot for both stores: openHistoryNow reads or creates the key, openOutboxNow only reads
    // it.
    SecureKeySlot keySlot;
    std::shared_ptr<const ArchiveWriter> archiveWriter;
    HistoryHandle history;
    OutboxHandle outbox;
    // The latest opening, running or finished. Finished while the matching handle is still empty
    // means that it failed, and the next call starts another.
    std::shared_ptr<SharedResult<HistoryHandle>> openingHistory;
    std::shared_ptr<SharedResult<OutboxHandle>> openingOutbox;
    std::optional<LogOpenReport> logReport;
    QList<CachedPage> pageCache; // least recently read first
    // Puts the history's appends and removals in order; wipe drains it before deleting files.
    WriteChain historyWrites;
    bool closed = false;

    static QCoro::Task<HistoryHandle> openHistoryNow(std::shared_ptr<State> self)
    {
        std::optional<QByteArray> key = co_await self->keySlot.read();
        if (!key) {
            // A new key would seal a fresh store beside data nothing could read any more: the
            // data stays on disk and the caller learns of it. The outbox counts too, as it
            // holds messages not yet sent.
            const QString sealed[] = {historyPathOf(self->accountId),
                                      chatsDirOf(self->accountId),
                                      outboxPathOf(self->accountId)};
            // Reached only without a key. One existing path is enough to refuse, so a key is
            // created only when none of the three is there.
            for (const QString &path : sealed)
                if (QFileInfo::exists(path))
                    throw MessageHistoryUnrecoverable(path);
            key = co_await self->keySlot.create();
        }
        QString path = historyPathOf(self->accountId);
        QByteArray storeKey = *key;
        MessageLog opened = co_await openMessageLog(std::move(path), std::move(storeKey));
        auto log = std::make_shared<const MessageLog>(std::move(opened));
        std::optional<LogOpenReport> report = co_await log->openReport();
        // Both members are set after the last await and with no suspension between them. If
        // openReport fails, nothing is memoised and the next call opens the history again.
        self->logReport = report;
        self->history = log;
        co_return log;
    }

    static QCoro::Task<HistoryHandle> openHistory(std::shared_ptr<State> self)
    {
        // Comes before the look at the memoised handle, so a closed store refuses even when its
        // history is already open.
        if (self->closed)
            throw SessionGone();
        // The first call finds no opening and starts one; a second call during it finds done()
        // false and shares it; a call after a failure finds done() true with no handle and starts
        // afresh.
        if (!self->history && (!self->openingHistory || self->openingHistory->done()))
            self->openingHistory = SharedResult<HistoryHandle>::start(openHistoryNow(self));
        // Looked at after the start as well, since a QCoro task begins to run when it is called
        // and may already have set the handle.
        if (self->history) {
            HistoryHandle open = self->history;
            co_return open;
        }
        // The local copy keeps the shared result alive during the wait even if the member is reset
        // or replaced meanwhile.
        auto pending = self->openingHistory;
        HistoryHandle log = co_await pending->wait();
        co_return log;
    }

    static QCoro::Task<OutboxHandle> openOutboxNow(std::shared_ptr<State> self)
    {
        co_await openHistory(self);
        std::optional<QByteArray> key = co_await self->keySlot.read();
        // Opening the history creates a key for a new account, so an empty slot here means the key
        // has gone since. No new one is made, as the history is sealed with the old one.
        if (!key)
            throw MessageHistoryUnrecoverable(outboxPathOf(self->accountId));
        QString path = outboxPathOf(self->accountId);
        QByteArray storeKey = *key;
        // The qualification is needed: inside State the plain name finds the static member
        // openOutbox, which takes other arguments, and lookup stops there.
        Outbox opened = co_await kiveta::openOutbox(std::move(path), std::move(storeKey));
        auto outbox = std::make_shared<const Outbox>(std::move(opened));
        self->outbox = outbox;
        co_return outbox;
    }

    // Follows the same steps as openHistory, with its own handle and opening, so a failed outbox
    // opening leaves an open history in place.
    static QCoro::Task<OutboxHandle> openOutbox(std::shared_ptr<State> self)
    {
        if (self->closed)
            throw SessionGone();
        if (!self->outbox && (!self->openingOutbox || self->openingOutbox->done()))
            self->openingOutbox = SharedResult<OutboxHandle>::start(openOutboxNow(self));
        if (self->outbox) {
            OutboxHandle open = self->outbox;
            co_return open;
        }
        auto pending = self->openingOutbox;
        OutboxHandle outbox = co_await pending->wait();
        co_return outbox;
    }

    static QCoro::Task<QList<OutboxEntry>> outboxEntries(std::shared_ptr<State> self,
                                                         std::optional<QString> groupId)
    {
        const OutboxHandle outbox = co_await openOutbox(self);
        const QList<OutboxRecord> records = co_await outbox->entries();
        QList<OutboxEntry> entries;
        // The group is compared before the record is converted, so a bad creation time in another
        // group does not fail a read limited to one group.
        for (const OutboxRecord &record : records)
            if (!groupId || record.groupId == *groupId)
                entries.append(outboxEntryOf(record));
        co_return entries;
    }

    static QCoro::Task<void> appendOutbox(std::shared_ptr<State> self, QList<OutboxEntry> entries)
    {
        const OutboxHandle outbox = co_await openOutbox(self);
        QList<OutboxRecord> records;
        records.reserve(entries.size());
        for (const OutboxEntry &entry : entries)
            records.append(outboxRecordOf(entry));
        // Exactly one record goes through put. Several go to putAll in one call, and so does an
        // empty list, which is not filtered out here.
        if (records.size() == 1)
            co_await outbox->put(records.first());
        else
            co_await outbox->putAll(std::move(records));
    }

    static QCoro::Task<void> removeOutboxEntry(std::shared_ptr<State> self, QString id)
    {
        const OutboxHandle outbox = co_await openOutbox(self);
        co_await outbox->removeEntry(std::move(id));
    }

    static QCoro::Task<void> dropOutboxEntry(std::shared_ptr<State> self, QString id)
    {
        const OutboxHandle outbox = co_await openOutbox(self);
        // The native outbox has two calls with similar names: remove serves this method and
        // removeEntry serves removeOutboxEntry. They stand for different outcomes, refused for
        // good and accepted, so they must not be swapped.
        co_await outbox->remove(std::move(id));
    }

    static QCoro::Task<std::uint32_t> countRefusal(std::shared_ptr<State> self, QString id)
    {
        const OutboxHandle outbox = co_await openOutbox(self);
        const std::uint32_t count = co_await outbox->countRefusal(std::move(id));
        co_return count;
    }

    // A page is one native transaction, committed before it returns; a single message joins
    // the history's next grouped commit.
    static QCoro::Task<void> appendHistory(std::shared_ptr<State> self, QList<Message> messages,
                                           bool archive, bool page)
    {
        const HistoryHandle log = co_await openHistory(self);
        QList<LogEntry> entries;
        entries.reserve(messages.size());
        for (const Message &message : messages)
            entries.append(logEntryOf(message));
        // The job owns copies of the handle and the entries, as it may run only after earlier
        // writes have ended. first() needs a non-empty list: the public appendHistory passes
        // exactly one message, and appendHistoryPage turns an empty page away.
        WriteChain::Job job = [log, entries, page]() -> QCoro::Task<void> {
            if (page)
                return log->appendAll(entries);
            return log->append(entries.first());
        };
        co_await self->historyWrites.run(std::move(job));
        // Reached only when the local write succeeded. An exception from the archive writer still
        // reaches the caller, although the history has the messages by then.
        if (archive && self->archiveWriter)
            co_await self->archiveWriter->writeAll(std::move(messages));
    }

    static QCoro::Task<QList<Message>> readPage(std::shared_ptr<State> self, QString chatId)
    {
        const HistoryHandle log = co_await openHistory(self);
        const auto cachedOf = [&self, &chatId] {
            return std::find_if(self->pageCache.begin(), self->pageCache.end(),
                                [&chatId](const CachedPage &page) { return page.chatId == chatId; });
        };
        // Works on a copy, because another readPage can change the cache while this one is
        // suspended and would invalidate an iterator into it.
        CachedPage cached{chatId, {}, {}};
        if (const auto found = cachedOf(); found != self->pageCache.end())
            cached = *found;
        // The native store answers in pages: every page up to the chat's end is read, so the
        // screens get the latest messages and not only the oldest ones.
        QList<Message> messages = cached.messages;
        QByteArray cursor = cached.cursor;
        for (;;) {
            QString chat = chatId;
            QByteArray from = cursor;
            // The count and the cursor describe the same position. With 50 cached messages the
            // first request sends 50; if it continues with 2 entries, the next sends 52, and an
            // empty page then ends the loop.
            const auto known = std::uint64_t(messages.size());
            const LogPage page = co_await log->readSince(std::move(chat), std::move(from), known);
            // A page that does not continue from the cursor starts the chat over.
            if (page.continued == 0)
                messages.clear();
            for (const LogEntry &entry : page.entries)
                messages.append(Message::fromLogEntry(entry));
            // Taken from the empty last page too, so the next readPage goes on from the end
            // reached here.
            cursor = page.cursor;
            if (page.entries.isEmpty())
                break;
        }
        // Looked up again, since the cache may have changed during the awaits. Erasing and
        // appending moves the chat to the back: with A, B, C cached, reading A gives B, C, A, and
        // reading D then drops B.
        if (const auto found = cachedOf(); found != self->pageCache.end())
            self->pageCache.erase(found);
        self->pageCache.append(CachedPage{chatId, cursor, messages});
        while (self->pageCache.size() > kCachedChats)
            self->pageCache.removeFirst();
        // Only the returned list is merged. Caching the merged one could make it shorter than the
        // count that belongs to the cursor.
        QList<Message> merged = mergeBySeq(messages);
        co_return merged;
    }

    // Neither uses nor fills the page cache, and returns the entries in the order the history
    // gives them, without mergeBySeq.
    static QCoro::Task<QList<Message>> latest(std::shared_ptr<State> self, QString chatId,
                                              qint32 count)
    {
        const HistoryHandle log = co_await openHistory(self);
        const QList<LogEntry> entries = co_await log->latest(std::move(chatId), count);
        QList<Message> messages;
        messages.reserve(entries.size());
        for (const LogEntry &entry : entries)
            messages.append(Message::fromLogEntry(entry));
        co_return messages;
    }

    static QCoro::Task<qint64> deleteMessages(std::shared_ptr<State> self, QString chatId,
                                              QList<qint64> seqs)
    {
        // Returns before the store is opened, so an empty list gives 0 even on a closed store.
        if (seqs.isEmpty())
            co_return 0;
        const HistoryHandle log = co_await openHistory(self);
        QList<std::uint64_t> stored;
        stored.reserve(seqs.size());
        for (const qint64 seq : seqs)
            stored.append(std::uint64_t(seq));
        // This lambda is itself a coroutine: its captures live in the function object and not in
        // the coroutine frame, so that object has to outlive the task. The captures are copies
        // because the removal may wait behind earlier writes.
        std::function<QCoro::Task<qint64>()> remove = [log, chatId, stored]() -> QCoro::Task<qint64> {
            const std::uint64_t removed = co_await log->removeSeqs(chatId, stored);
            co_return signedSeq(removed);
        };
        const qint64 removed = co_await runChained(self->historyWrites, std::move(remove));
        // Runs after the local removal whatever number it returned, so seqs that the history did
        // not hold are still deleted from the archive. If the local removal throws, the archive is
        // left alone.
        if (self->archiveWriter)
            co_await self->archiveWriter->deleteEntries(chatId, seqs);
        co_return removed;
    }

    // Queued like deleteMessages, but it makes no call to the archive writer. The page cache is
    // not touched either; readPage discards its cached messages when the history answers with
    // continued 0.
    static QCoro::Task<qint64> removeChat(std::shared_ptr<State> self, QString chatId)
    {
        const HistoryHandle log = co_await openHistory(self);
        std::function<QCoro::Task<qint64>()> remove = [log, chatId]() -> QCoro::Task<qint64> {
            const std::uint64_t removed = co_await log->removeChat(chatId);
            co_return signedSeq(removed);
        };
        const qint64 removed = co_await runChained(self->historyWrites, std::move(remove));
        co_return removed;
    }

    // Does not set closed itself, and other calls can run during its awaits. close() has to come
    // first, or openHistory could start a new opening while the files are being deleted.
    static QCoro::Task<void> wipe(std::shared_ptr<State> self)
    {
        // Opens and writes in flight end first, so none memoises or writes a store whose file
        // is about to go; their failures are theirs.
        auto openingOutbox = self->openingOutbox;
        auto openingHistory = self->openingHistory;
        if (openingOutbox) {
            try {
                co_await openingOutbox->wait();
            } catch (...) {
                // The open's own caller sees its failure.
            }
        }
        if (openingHistory) {
            try {
                co_await openingHistory->wait();
            } catch (...) {
                // The open's own caller sees its failure.
            }
        }
        // Comes after the openings, as a call that waited for one may queue its write next.
        co_await self->historyWrites.drained();
        // Dropping the handles closes the native stores before their files are deleted.
        self->history.reset();
        self->outbox.reset();
        // With handle and opening both empty, the next open on a store that is not closed runs
        // from the start, including the key check.
        self->openingHistory.reset();
        self->openingOutbox.reset();
        self->logReport.reset();
        self->pageCache.clear();

        // A failed deletion throws and leaves the remaining steps undone, the key's removal among
        // them. What is left can still be opened, and a second wipe passes over the files already
        // gone.
        removeStoreFile(historyPathOf(self->accountId));
        const QString chats = chatsDirOf(self->accountId);
        if (QFileInfo::exists(chats) && !QDir(chats).removeRecursively())
            throw FileSystemError(chats, QStringLiteral("the folder could not be removed"));
        removeStoreFile(outboxPathOf(self->accountId));
        // The key goes last: while any file is left, the key that opens it stays.
        co_await self->keySlot.remove();
    }
};

// Opens neither store; that waits for the first call that needs one.
AccountMessageStore::AccountMessageStore(const QString &accountId, SecureStorage storage,
                                         std::shared_ptr<const ArchiveWriter> archiveWriter)
    : m_state(std::make_shared<State>(accountId, std::move(storage), std::move(archiveWriter)))
{}

QString AccountMessageStore::outboxPath() const
{
    return outboxPathOf(m_state->accountId);
}

QString AccountMessageStore::historyPath() const
{
    return historyPathOf(m_state->accountId);
}

QString AccountMessageStore::chatsDir() const
{
    return chatsDirOf(m_state->accountId);
}

QCoro::Task<std::shared_ptr<const MessageLog>> AccountMessageStore::openHistory() const
{
    return State::openHistory(m_state);
}

QCoro::Task<std::shared_ptr<const Outbox>> AccountMessageStore::openOutbox() const
{
    return State::openOutbox(m_state);
}

// Also empty when the opened history had nothing to report, and again after a wipe.
std::optional<LogOpenReport> AccountMessageStore::logReport() const
{
    return m_state->logReport;
}

QCoro::Task<QList<OutboxEntry>> AccountMessageStore::outboxEntries(
    std::optional<QString> groupId) const
{
    return State::outboxEntries(m_state, std::move(groupId));
}

QCoro::Task<void> AccountMessageStore::appendOutbox(OutboxEntry entry) const
{
    QList<OutboxEntry> entries;
    entries.append(std::move(entry));
    return State::appendOutbox(m_state, std::move(entries));
}

QCoro::Task<void> AccountMessageStore::appendOutboxEntries(QList<OutboxEntry> entries) const
{
    return State::appendOutbox(m_state, std::move(entries));
}

QCoro::Task<void> AccountMessageStore::removeOutboxEntry(QString id) const
{
    return State::removeOutboxEntry(m_state, std::move(id));
}

QCoro::Task<void> AccountMessageStore::dropOutboxEntry(QString id) const
{
    return State::dropOutboxEntry(m_state, std::move(id));
}

QCoro::Task<std::uint32_t> AccountMessageStore::countRefusal(QString id) const
{
    return State::countRefusal(m_state, std::move(id));
}

// A list of one with page false, which selects the single append and its grouped commit.
QCoro::Task<void> AccountMessageStore::appendHistory(Message message, bool archive) const
{
    QList<Message> messages;
    messages.append(std::move(message));
    return State::appendHistory(m_state, std::move(messages), archive, false);
}

QCoro::Task<void> AccountMessageStore::appendHistoryPage(QList<Message> messages,
                                                         bool archive) const
{
    // An empty page neither opens the history nor checks closed.
    if (messages.isEmpty())
        co_return;
    co_await State::appendHistory(m_state, std::move(messages), archive, true);
}

// This and the two reads below go past historyWrites, so an append still waiting in the queue may
// be absent from the answer.
QCoro::Task<qint64> AccountMessageStore::lastSeq(QString chatId) const
{
    const HistoryHandle log = co_await State::openHistory(m_state);
    const std::uint64_t seq = co_await log->lastSeq(std::move(chatId));
    co_return signedSeq(seq);
}

QCoro::Task<QList<qint64>> AccountMessageStore::storedSeqs(QString chatId) const
{
    const HistoryHandle log = co_await State::openHistory(m_state);
    const QList<std::uint64_t> seqs = co_await log->storedSeqs(std::move(chatId));
    co_return signedSeqs(seqs);
}

QCoro::Task<QList<qint64>> AccountMessageStore::undecryptedSeqs(QString chatId) const
{
    const HistoryHandle log = co_await State::openHistory(m_state);
    const QList<std::uint64_t> seqs = co_await log->undecryptedSeqs(std::move(chatId));
    co_return signedSeqs(seqs);
}

QCoro::Task<QList<Message>> AccountMessageStore::readPage(QString chatId) const
{
    return State::readPage(m_state, std::move(chatId));
}

QCoro::Task<QList<Message>> AccountMessageStore::latest(QString chatId, qint32 count) const
{
    return State::latest(m_state, std::move(chatId), count);
}

QCoro::Task<qint64> AccountMessageStore::deleteMessages(QString chatId, QList<qint64> seqs) const
{
    return State::deleteMessages(m_state, std::move(chatId), std::move(seqs));
}

QCoro::Task<qint64> AccountMessageStore::removeChat(QString chatId) const
{
    return State::removeChat(m_state, std::move(chatId));
}

QCoro::Task<void> AccountMessageStore::wipe() const
{
    return State::wipe(m_state);
}

// Const, yet it changes the State shared by every copy, and no method sets it back. Handles
// already given out are not withdrawn, and a call already past its check carries on.
void AccountMessageStore::close() const
{
    m_state->closed = true;
}

bool AccountMessageStore::closed() const
{
    return m_state->closed;
}

} // namespace kiveta

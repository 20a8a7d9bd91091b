#pragma once
// One account's two native message stores: the outbox (messages encrypted and waiting to be
// posted) and the history (every stored message of every chat). Both files are sealed with one
// key kept in the secure storage, opened on first use and at most once per store.

#include "app/bridge/message_log.h"
#include "app/bridge/outbox.h"
#include "app/crypto/secure_key_slot.h"
#include "app/model/message.h"
#include "app/model/outbox_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kiveta {

class ArchiveWriter;

// The native record of an entry: no refusals and not held, which the outbox itself keeps.
OutboxRecord outboxRecordOf(const OutboxEntry &entry);
// FormatException for a creation time outside the range of date-times.
OutboxEntry outboxEntryOf(const OutboxRecord &record);
LogEntry logEntryOf(const Message &message);

class AccountMessageStore
{
public:
    // Chats kept in the page cache, least recently read dropped first.
    static constexpr qsizetype kCachedChats = 3;

    // Stored history messages are also written to the server archive through the writer.
    explicit AccountMessageStore(const QString &accountId, SecureStorage storage = SecureStorage(),
                                 std::shared_ptr<const ArchiveWriter> archiveWriter = nullptr);

    // In the support folder, created on the way.
    QString outboxPath() const;
    QString historyPath() const;
    QString chatsDir() const;

    // Memoised; concurrent first calls share one opening and a failed one is tried again.
    // MessageHistoryUnrecoverable when the key is gone while data sealed with it is on disk.
    QCoro::Task<std::shared_ptr<const MessageLog>> openHistory() const;
    // Opens the history first, so a new account has its key before the outbox is touched.
    QCoro::Task<std::shared_ptr<const Outbox>> openOutbox() const;
    // What the history reported when it was opened; none before that.
    std::optional<LogOpenReport> logReport() const;

    // In the outbox's order; only the group's entries when one is given.
    QCoro::Task<QList<OutboxEntry>> outboxEntries(std::optional<QString> groupId = {}) const;
    QCoro::Task<void> appendOutbox(OutboxEntry entry) const;
    QCoro::Task<void> appendOutboxEntries(QList<OutboxEntry> entries) const;
    // An entry the server accepted.
    QCoro::Task<void> removeOutboxEntry(QString id) const;
    // An entry refused for good.
    QCoro::Task<void> dropOutboxEntry(QString id) const;
    // The entry's refusal count after this one.
    QCoro::Task<std::uint32_t> countRefusal(QString id) const;

    // History writes run one after another. A page is written in one transaction that is on
    // disk when the call returns, so a caller may then drop what the page confirms. With
    // `archive` each message then goes to the archive writer (messages read back from the
    // archive do not).
    QCoro::Task<void> appendHistory(Message message, bool archive = true) const;
    QCoro::Task<void> appendHistoryPage(QList<Message> messages, bool archive = true) const;
    // 0 without messages.
    QCoro::Task<qint64> lastSeq(QString chatId) const;
    QCoro::Task<QList<qint64>> storedSeqs(QString chatId) const;
    QCoro::Task<QList<qint64>> undecryptedSeqs(QString chatId) const;
    // The chat's messages, one per seq: what was read before, grown by every later page of the
    // history up to its end.
    QCoro::Task<QList<Message>> readPage(QString chatId) const;
    // The chat's newest messages, at most count, oldest first.
    QCoro::Task<QList<Message>> latest(QString chatId, qint32 count) const;
    // The number removed; an empty list is not sent to the history. The archive's entries of the
    // seqs go after the local removal.
    QCoro::Task<qint64> deleteMessages(QString chatId, QList<qint64> seqs) const;
    QCoro::Task<qint64> removeChat(QString chatId) const;

    // Sign-out: deletes both files, the chats folder and then the key, and forgets the open
    // stores; a later open starts afresh with a new key.
    QCoro::Task<void> wipe() const;
    // The session ends: from now on every open of this store (and of every copy of it) fails
    // with SessionGone, so nothing reopens or recreates its files during a wipe.
    void close() const;
    bool closed() const;

private:
    struct State;

    // Shared with the calls in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta

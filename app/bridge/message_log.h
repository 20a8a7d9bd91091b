#pragma once
// An account's history store inside the native core, and the functions on it.

#include "app/bridge/core_errors.h"
#include "app/bridge/core_records.h"
#include "app/bridge/native_handle.h"

#include <QCoro/QCoroTask>

namespace kiveta {

class MessageLog
{
public:
    static constexpr std::string_view kTypeName = "MessageLog";
    explicit MessageLog(NativeHandle native);
    const NativeHandle &native() const { return m_native; }

    QCoro::Task<void> append(LogEntry entry) const;
    // One transaction, committed before the call returns.
    QCoro::Task<void> appendAll(QList<LogEntry> entries) const;
    // The highest seq stored for the chat, 0 without entries.
    QCoro::Task<std::uint64_t> lastSeq(QString groupId) const;
    QCoro::Task<QList<std::uint64_t>> storedSeqs(QString groupId) const;
    QCoro::Task<QList<std::uint64_t>> undecryptedSeqs(QString groupId) const;
    // The chat's entries after the cursor (empty: from the start); known is how many of the
    // chat's messages the caller holds.
    QCoro::Task<LogPage> readSince(QString groupId, QByteArray cursor, std::uint64_t known) const;
    QCoro::Task<QList<LogEntry>> latest(QString groupId, std::int32_t count) const;
    // The number of entries removed.
    QCoro::Task<std::uint64_t> removeSeqs(QString groupId, QList<std::uint64_t> seqs) const;
    QCoro::Task<std::uint64_t> removeChat(QString groupId) const;
    // Present when the store file could not be opened and was set aside.
    QCoro::Task<std::optional<LogOpenReport>> openReport() const;

private:
    NativeHandle m_native;
};

// Opens or creates the history store file with its 32-byte key.
QCoro::Task<MessageLog> openMessageLog(QString path, QByteArray key);

} // namespace kiveta

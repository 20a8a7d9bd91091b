// The history store of one account: every stored message of every chat, sealed row by row.
// Appends are committed in groups (GroupCommit); removals are committed before they return.
#pragma once

#include "base/handle_type.h"
#include "store/group_commit.h"
#include "store/sqlite_database.h"
#include "store/store_key.h"
#include "wire/records.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kiveta::core {

class MessageLog
{
public:
    static constexpr HandleType kHandleType = HandleType::MessageLog;
    static constexpr std::size_t kPageSize = 50;

    // Opens or creates the file; a file that is not a readable store is set aside, a new one is
    // started and openReport() tells where the old one went. A wrong key throws CoreFailure.
    MessageLog(const std::string &path, ByteView key);
    ~MessageLog();

    void append(const LogEntry &entry);
    // One transaction, committed before it returns, so a caller may rely on the entries.
    void appendAll(const std::vector<LogEntry> &entries);
    std::uint64_t lastSeq(const std::string &groupId);
    std::vector<std::uint64_t> storedSeqs(const std::string &groupId);
    std::vector<std::uint64_t> undecryptedSeqs(const std::string &groupId);
    LogPage readSince(const std::string &groupId, ByteView cursor);
    std::vector<LogEntry> latest(const std::string &groupId, std::int32_t count);
    std::uint64_t removeSeqs(const std::string &groupId, const std::vector<std::uint64_t> &seqs);
    std::uint64_t removeChat(const std::string &groupId);
    const std::optional<LogOpenReport> &openReport() const { return m_report; }

private:
    struct Statements;

    std::unique_ptr<SqliteDatabase> openDatabase(const std::string &path);
    // Under the store's mutex, inside the open group transaction.
    void insertLocked(const LogEntry &entry, ByteView chat, std::int64_t seq, ByteView body);
    std::int64_t revision(ByteView chat);
    void bumpRevision(ByteView chat);
    std::vector<std::uint64_t> seqs(SqliteStatement &query, ByteView chat);
    LogEntry openEntry(ByteView chat, std::int64_t storedSeq, ByteView body) const;

    StoreKey m_key;
    std::optional<LogOpenReport> m_report;
    std::mutex m_mutex;
    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<Statements> m_statements;
    // Last, so it commits before the statements and the database go.
    std::unique_ptr<GroupCommit> m_group;
};

} // namespace kiveta::core

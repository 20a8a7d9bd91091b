/*
 * Stores sealed history entries per chat in SQLite and serves them in seq order. An append seals
 * the entry first, then takes the mutex and writes through the GroupCommit; reads take the same
 * mutex, go through the shared prepared statements and unseal each row. Each chat has a revision
 * that rises when something other than an append at the end changes its rows, and readSince uses
 * it to decide whether a caller's cursor still fits. Chat ids and row keys come from the store
 * key, so group ids are turned into ids before any query.
 */
#include "store/message_log.h"

#include "base/core_failure.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace kiveta::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTable = "entries";
// Two 64-bit integers and a one-byte flag: 8 + 1 + 8.
constexpr std::size_t kCursorBytes = 17;

// SQLite integers are signed: flipping the top bit keeps the order of unsigned seqs.
std::int64_t storedSeq(std::uint64_t seq)
{
    // Seq 0 is stored as the lowest int64 and 2^63 as 0, so ORDER BY and the seq > ? of the paging
    // query follow the unsigned order.
    return std::int64_t(seq ^ (std::uint64_t(1) << 63));
}

std::uint64_t seqOf(std::int64_t stored)
{
    // Flipping the same bit again undoes storedSeq.
    return std::uint64_t(stored) ^ (std::uint64_t(1) << 63);
}

// A body is sealed and opened with these bytes, so both sides must build them from the same chat
// id and the stored, bit-flipped seq.
Bytes rowKey(ByteView chat, std::int64_t seq)
{
    WireWriter writer;
    writer.writeBytes(chat);
    writer.writeInt64(seq);
    return std::move(writer.bytes());
}

// Without a rowid, rows lie in primary key order, so one chat is a contiguous range sorted by seq.
// SQLite can use the partial index only for queries that repeat its undecrypted = 1 condition.
constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS entries(chat BLOB NOT NULL, seq INTEGER NOT NULL,"
    " undecrypted INTEGER NOT NULL, body BLOB NOT NULL,"
    " PRIMARY KEY(chat, seq)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS entries_undecrypted ON entries(chat, seq)"
    " WHERE undecrypted = 1;"
    "CREATE TABLE IF NOT EXISTS chats(chat BLOB PRIMARY KEY,"
    " revision INTEGER NOT NULL) WITHOUT ROWID;";

// Resets a shared statement on every way out of a query.
class StatementUse
{
public:
    explicit StatementUse(SqliteStatement &statement)
        : m_statement(statement)
    {}
    // A SELECT left before its last row stays active until it is reset, and several queries here
    // stop after one row or may throw midway.
    ~StatementUse() { m_statement.reset(); }
    SqliteStatement *operator->() { return &m_statement; }

private:
    SqliteStatement &m_statement;
};

} // namespace

struct MessageLog::Statements
{
    // INSERT OR REPLACE overwrites a row with the same chat and seq, including its undecrypted
    // flag. The bump creates a chat's revision as 1 and adds 1 from then on.
    explicit Statements(sqlite3 *db)
        : insert(db, "INSERT OR REPLACE INTO entries(chat, seq, undecrypted, body)"
                     " VALUES(?, ?, ?, ?)")
        , last(db, "SELECT seq FROM entries WHERE chat = ? ORDER BY seq DESC LIMIT 1")
        , all(db, "SELECT seq FROM entries WHERE chat = ? ORDER BY seq")
        , undecrypted(db, "SELECT seq FROM entries WHERE chat = ? AND undecrypted = 1"
                          " ORDER BY seq")
        , pageFromStart(db, "SELECT seq, body FROM entries WHERE chat = ? ORDER BY seq LIMIT ?")
        , pageAfter(db, "SELECT seq, body FROM entries WHERE chat = ? AND seq > ?"
                        " ORDER BY seq LIMIT ?")
        , newest(db, "SELECT seq, body FROM entries WHERE chat = ? ORDER BY seq DESC LIMIT ?")
        , removeOne(db, "DELETE FROM entries WHERE chat = ? AND seq = ?")
        , removeAll(db, "DELETE FROM entries WHERE chat = ?")
        , revision(db, "SELECT revision FROM chats WHERE chat = ?")
        , bump(db, "INSERT INTO chats(chat, revision) VALUES(?, 1)"
                   " ON CONFLICT(chat) DO UPDATE SET revision = revision + 1")
    {}

    SqliteStatement insert, last, all, undecrypted, pageFromStart, pageAfter, newest, removeOne,
        removeAll, revision, bump;
};

MessageLog::MessageLog(const std::string &path, ByteView key)
    : m_key(key)
{
    fs::path file(path);
    std::error_code ignored;
    fs::create_directories(fs::path(file).replace_extension(".chats"), ignored);
    // Just a corrupt database is set aside; other exceptions leave the file where it is and reach
    // the caller.
    try {
        m_db = openDatabase(path);
    } catch (const SqliteCorrupt &) {
        std::uintmax_t size = fs::file_size(file, ignored);
        auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        std::string saved = path + ".unreadable-" + std::to_string(stamp);
        // A rename may replace an existing target, so a name already taken gets -2, then -3 and so
        // on, and earlier saved files survive.
        for (int n = 2; fs::exists(saved, ignored); ++n)
            saved = path + ".unreadable-" + std::to_string(stamp) + "-" + std::to_string(n);
        std::error_code error;
        fs::rename(file, saved, error);
        // Stops here, because opening again would meet the same damaged file.
        if (error)
            throw CoreFailure("the history store file is damaged and cannot be set aside");
        // SQLite finds these side files by name, so leftovers from the old database would be
        // matched with the new one.
        fs::remove(path + "-wal", ignored);
        fs::remove(path + "-shm", ignored);
        // file_size returns the maximum value on error, which is reported as 0.
        m_report = LogOpenReport{size == std::uintmax_t(-1) ? 0 : size, true, saved};
        m_db = openDatabase(path);
    }
    // The tables must exist when SQLite prepares statements on them, so this waits until
    // openDatabase has run the schema on the database that is kept.
    m_statements = std::make_unique<Statements>(m_db->handle());
    m_group = std::make_unique<GroupCommit>(*m_db, m_mutex);
}

// Defined here because destroying the Statements object needs its full type, which this source
// file alone defines.
MessageLog::~MessageLog() = default;

std::unique_ptr<SqliteDatabase> MessageLog::openDatabase(const std::string &path)
{
    auto db = std::make_unique<SqliteDatabase>(path);
    // The key is checked before the schema runs, so a database that fails the check gets no tables
    // from this code.
    m_key.checkAgainst(*db);
    db->exec(kSchema);
    return db;
}

LogEntry MessageLog::openEntry(ByteView chat, std::int64_t seq, ByteView body) const
{
    std::optional<Bytes> plain = m_key.open(kTable, rowKey(chat, seq), body);
    // A body that does not open and one that opens but does not decode give the same failure.
    // Either one ends the whole read, so callers get no partial page.
    if (!plain)
        throw CoreFailure("a stored history entry is damaged");
    try {
        return decodeFromBytes<LogEntry>(*plain);
    } catch (const WireError &) {
        throw CoreFailure("a stored history entry is damaged");
    }
}

std::int64_t MessageLog::revision(ByteView chat)
{
    StatementUse query(m_statements->revision);
    query->bind(1, chat);
    // A chat without a revision row counts as revision 0, which the first bump turns into 1.
    return query->step() ? query->int64At(0) : 0;
}

void MessageLog::bumpRevision(ByteView chat)
{
    StatementUse bump(m_statements->bump);
    bump->bind(1, chat).step();
}

// The caller holds the mutex and has called begin, so the revision change and the row land in one
// transaction.
void MessageLog::insertLocked(const LogEntry &entry, ByteView chat, std::int64_t seq,
                              ByteView body)
{
    {
        // Anything but an append after the newest entry changes what earlier pages held.
        StatementUse last(m_statements->last);
        last->bind(1, chat);
        // Must run before the insert, or the new row would itself be the newest and always match.
        // With 7 as the newest seq, storing 8 leaves the revision alone, while storing 7 again or
        // 5 raises it. The first entry of an empty chat does not raise it.
        if (last->step() && last->int64At(0) >= seq)
            bumpRevision(chat);
    }
    StatementUse insert(m_statements->insert);
    // The flag is kept outside the sealed body so that undecryptedSeqs can select rows without
    // opening them.
    insert->bind(1, chat).bind(2, seq).bind(3, std::int64_t(entry.decrypted ? 0 : 1)).bind(4, body);
    insert->step();
}

void MessageLog::append(const LogEntry &entry)
{
    Bytes chat = m_key.idOf(entry.groupId);
    std::int64_t seq = storedSeq(entry.seq);
    // Encoding and sealing happen before the lock, so other threads do not wait for them.
    Bytes body = m_key.seal(kTable, rowKey(chat, seq), encodeToBytes(entry));
    std::lock_guard lock(m_mutex);
    m_group->begin();
    insertLocked(entry, chat, seq, body);
    // The entry may stay uncommitted for a short while. Reads use the same connection and see it
    // already, but a crash before the commit loses it.
    m_group->wrote();
}

void MessageLog::appendAll(const std::vector<LogEntry> &entries)
{
    struct Sealed
    {
        Bytes chat;
        std::int64_t seq;
        Bytes body;
    };
    std::vector<Sealed> sealed;
    sealed.reserve(entries.size());
    for (const LogEntry &entry : entries) {
        Bytes chat = m_key.idOf(entry.groupId);
        std::int64_t seq = storedSeq(entry.seq);
        Bytes body = m_key.seal(kTable, rowKey(chat, seq), encodeToBytes(entry));
        sealed.push_back({std::move(chat), seq, std::move(body)});
    }
    std::lock_guard lock(m_mutex);
    // Writes still pending from single appends go into the same commit.
    m_group->begin();
    // sealed was filled in the order of entries, so index i means the same entry in both.
    for (std::size_t i = 0; i < entries.size(); ++i)
        insertLocked(entries[i], sealed[i].chat, sealed[i].seq, sealed[i].body);
    // Commits at once instead of waiting for the count or the delay, so the batch is committed on
    // return.
    m_group->commit();
}

std::uint64_t MessageLog::lastSeq(const std::string &groupId)
{
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    StatementUse last(m_statements->last);
    last->bind(1, chat);
    // An empty chat gives 0, the same value as a chat whose newest entry has seq 0.
    return last->step() ? seqOf(last->int64At(0)) : 0;
}

// Takes no lock itself; the callers hold the mutex, which also protects the shared statement.
std::vector<std::uint64_t> MessageLog::seqs(SqliteStatement &statement, ByteView chat)
{
    StatementUse query(statement);
    query->bind(1, chat);
    std::vector<std::uint64_t> result;
    while (query->step())
        result.push_back(seqOf(query->int64At(0)));
    return result;
}

std::vector<std::uint64_t> MessageLog::storedSeqs(const std::string &groupId)
{
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    return seqs(m_statements->all, chat);
}

std::vector<std::uint64_t> MessageLog::undecryptedSeqs(const std::string &groupId)
{
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    return seqs(m_statements->undecrypted, chat);
}

// The cursor is the chat's revision, then whether a last seq follows, then that seq; a page
// continues only from a cursor of the current revision.
LogPage MessageLog::readSince(const std::string &groupId, ByteView cursor)
{
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    // Read under the same lock as the rows, so the revision put in the new cursor belongs to
    // exactly this page.
    std::int64_t current = revision(chat);
    std::optional<std::int64_t> after;
    bool continued = false;
    // An empty cursor, one of another length or one with an old revision leaves after unset, so
    // the read starts at the first entry and reports continued as 0.
    if (cursor.size() == kCursorBytes) {
        WireReader reader(cursor);
        if (reader.readInt64() == current) {
            continued = true;
            bool hasLast = reader.readBool();
            std::int64_t last = reader.readInt64();
            // A cursor taken from an empty chat has no last seq. It still counts as continued,
            // since entries added to an empty chat do not raise the revision.
            if (hasLast)
                after = last;
        }
    }
    LogPage page;
    page.continued = continued ? 1 : 0;
    {
        StatementUse query(after ? m_statements->pageAfter : m_statements->pageFromStart);
        query->bind(1, chat);
        if (after)
            query->bind(2, *after).bind(3, std::int64_t(kPageSize));
        else
            query->bind(2, std::int64_t(kPageSize));
        while (query->step()) {
            // Moves on with each row, so the new cursor points at the last entry returned. When no
            // row comes back it keeps the old position, and the caller can poll again with the
            // result.
            after = query->int64At(0);
            page.entries.push_back(openEntry(chat, *after, query->blobAt(1)));
        }
    }
    // Fields must be written in the order they are read above. The seq is written even when there
    // is none, as 0, to keep the length at kCursorBytes.
    WireWriter next;
    next.writeInt64(current);
    next.writeBool(after.has_value());
    next.writeInt64(after.value_or(0));
    page.cursor = std::move(next.bytes());
    return page;
}

std::vector<LogEntry> MessageLog::latest(const std::string &groupId, std::int32_t count)
{
    // SQLite treats a negative LIMIT as no limit, which would return the whole chat.
    if (count < 0)
        throw CoreFailure("count must not be negative");
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    StatementUse query(m_statements->newest);
    query->bind(1, chat).bind(2, std::int64_t(count));
    std::vector<LogEntry> entries;
    while (query->step())
        entries.push_back(openEntry(chat, query->int64At(0), query->blobAt(1)));
    // The query runs newest first so that LIMIT keeps the latest rows: for seqs 1 to 5 and a count
    // of 2 it yields 5, 4, and the caller gets 4, 5.
    std::reverse(entries.begin(), entries.end());
    return entries;
}

std::uint64_t MessageLog::removeSeqs(const std::string &groupId,
                                     const std::vector<std::uint64_t> &seqs)
{
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    m_group->begin();
    std::uint64_t removed = 0;
    for (std::uint64_t seq : seqs) {
        StatementUse remove(m_statements->removeOne);
        remove->bind(1, chat).bind(2, storedSeq(seq)).step();
        // Has to be read right after its own delete, before another statement changes the count.
        // Missing or repeated seqs add 0: removing 3, 3, 9 when just 3 is stored gives 1.
        removed += std::uint64_t(m_db->changes());
    }
    // One bump covers the whole call, and it is committed together with the deletes, so cursors
    // from before go stale at the same moment as the rows vanish.
    if (removed > 0)
        bumpRevision(chat);
    m_group->commit();
    return removed;
}

std::uint64_t MessageLog::removeChat(const std::string &groupId)
{
    Bytes chat = m_key.idOf(groupId);
    std::lock_guard lock(m_mutex);
    m_group->begin();
    std::uint64_t removed = 0;
    {
        StatementUse remove(m_statements->removeAll);
        remove->bind(1, chat).step();
        removed = std::uint64_t(m_db->changes());
    }
    // The chat's revision row stays and goes up. If it were deleted, the count would start over
    // and an old cursor could match again.
    if (removed > 0)
        bumpRevision(chat);
    m_group->commit();
    return removed;
}

} // namespace kiveta::core

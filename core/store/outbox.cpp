/*
 * Keeps records waiting to go out in one SQLite table, with the id stored only as a keyed hash and
 * the body sealed, while position and refusal count stay in plain columns so SQL can sort and
 * count without opening bodies. The constructor opens the file and proves the key before the other
 * methods can run. Each of those holds the mutex to its end, because they share one connection.
 */
#include "store/outbox.h"

#include "base/core_failure.h"

namespace kiveta::core {

namespace {

constexpr std::string_view kTable = "outbox";

} // namespace

Outbox::Outbox(const std::string &path, ByteView key)
    : m_key(key)
{
    try {
        m_db = std::make_unique<SqliteDatabase>(path);
        // Runs before the table is created, so a wrong key throws without touching the entries.
        m_key.checkAgainst(*m_db);
        m_db->exec("CREATE TABLE IF NOT EXISTS entries(id BLOB PRIMARY KEY,"
                   " position INTEGER NOT NULL, refusals INTEGER NOT NULL,"
                   " body BLOB NOT NULL) WITHOUT ROWID");
    } catch (const SqliteCorrupt &) {
        throw CoreFailure("the outbox store file is damaged");
    }
}

void Outbox::putAll(const std::vector<OutboxRecord> &records)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(*m_db);
    // A new id goes one past the highest position, starting at 1 in an empty table. An id already
    // present gets only a new body, so putting it again neither moves it back in the queue nor
    // clears its refusals.
    SqliteStatement insert(m_db->handle(),
                           "INSERT INTO entries(id, position, refusals, body) VALUES(?,"
                           " (SELECT COALESCE(MAX(position), 0) + 1 FROM entries), ?, ?)"
                           " ON CONFLICT(id) DO UPDATE SET body = excluded.body");
    for (const OutboxRecord &record : records) {
        Bytes id = m_key.idOf(record.id);
        insert.bind(1, id)
            .bind(2, std::int64_t(record.refusals))
            .bind(3, m_key.seal(kTable, id, encodeToBytes(record)));
        insert.step();
        insert.reset();
    }
    transaction.commit();
}

void Outbox::remove(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement remove(m_db->handle(), "DELETE FROM entries WHERE id = ?");
    remove.bind(1, m_key.idOf(id)).step();
}

std::uint32_t Outbox::countRefusal(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement update(m_db->handle(), "UPDATE entries SET refusals = refusals + 1"
                                           " WHERE id = ? RETURNING refusals");
    update.bind(1, m_key.idOf(id));
    if (!update.step())
        throw CoreFailure("outbox entry not found", iface::CoreErrorReason::EntryNotFound);
    auto count = std::uint32_t(update.int64At(0));
    // Steps on to the end so that a failure while finishing the update throws here instead of
    // being lost in the destructor. The count is read first because the next step discards the
    // row.
    while (update.step()) {
    }
    return count;
}

std::vector<OutboxRecord> Outbox::entries()
{
    std::lock_guard lock(m_mutex);
    SqliteStatement query(m_db->handle(),
                          "SELECT id, refusals, body FROM entries ORDER BY position");
    std::vector<OutboxRecord> records;
    while (query.step()) {
        std::optional<Bytes> plain = m_key.open(kTable, query.blobAt(0), query.blobAt(2));
        if (!plain)
            throw CoreFailure("a stored outbox entry is damaged");
        try {
            OutboxRecord record = decodeFromBytes<OutboxRecord>(*plain);
            // The column wins over the body, which countRefusal() never rewrites: a record put
            // with 0 and refused twice still has 0 inside its body but is returned with 2.
            record.refusals = std::uint32_t(query.int64At(1));
            records.push_back(std::move(record));
        } catch (const WireError &) {
            throw CoreFailure("a stored outbox entry is damaged");
        }
    }
    return records;
}

} // namespace kiveta::core

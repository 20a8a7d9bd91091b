/*
 * Turns SQLite's C calls into objects that release what they hold and throw on failure, with
 * check() as the place where result codes become exceptions. A statement is prepared, bound from
 * index 1, stepped, read from column 0 and reset before it is bound again. The connection is
 * opened without SQLite's own mutex, so callers must keep threads apart, and statements must be
 * gone before their database closes.
 */
#include "store/sqlite_database.h"

#include "base/core_failure.h"

#include <sqlite3.h>

namespace kiveta::core {

namespace {

void check(int code)
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF is 11, SQLITE_CORRUPT.
    int primary = code & 0xFF;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        throw SqliteCorrupt();
    throw CoreFailure(std::string("store failure: ") + sqlite3_errstr(code));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement &SqliteStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, ByteView value)
{
    // An empty blob is bound as a zero-length blob, never as NULL.
    static const std::uint8_t kEmpty = 0;
    const void *data = value.empty() ? &kEmpty : value.data();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be passed and be gone
    // before step().
    check(sqlite3_bind_blob64(m_statement, index, data, value.size(), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::step()
{
    int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code != SQLITE_DONE) {
        // Frees the statement's hold on the database before the exception leaves; the code was
        // saved first.
        sqlite3_reset(m_statement);
        check(code);
    }
    return false;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // A reset alone keeps the old values, so a forgotten bind would silently reuse those of the
    // previous row.
    sqlite3_clear_bindings(m_statement);
}

std::int64_t SqliteStatement::int64At(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

ByteView SqliteStatement::blobAt(int column) const
{
    // The view points into SQLite's memory and ends with the next step, reset or destruction. NULL
    // and a zero-length blob both come back as an empty view.
    const void *data = sqlite3_column_blob(m_statement, column);
    int size = sqlite3_column_bytes(m_statement, column);
    return ByteView(static_cast<const std::uint8_t *>(data), data ? std::size_t(size) : 0);
}

SqliteDatabase::SqliteDatabase(const std::string &path)
{
    int code =
        sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        check(code);
    }
    sqlite3_busy_timeout(m_db, 2000);
    try {
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON;");
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the connection is closed
        // by hand.
        sqlite3_close(m_db);
        throw;
    }
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(m_db);
}

void SqliteDatabase::exec(const char *sql)
{
    check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

std::int64_t SqliteDatabase::changes() const
{
    return sqlite3_changes64(m_db);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db)
    : m_db(db)
{
    // Takes the write lock at once, so a competing writer is met here and not halfway through the
    // work.
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    m_db.exec("COMMIT");
    // Set only after COMMIT succeeded; if that throws, the destructor still rolls back.
    m_done = true;
}

} // namespace kiveta::core

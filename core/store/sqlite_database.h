// A small RAII layer over one SQLite connection and its prepared statements. Failures become
// CoreFailure with SQLite's generic text for the result code, never with stored data.
#pragma once

#include "wire/bytes.h"

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kiveta::core {

class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, std::int64_t value);
    SqliteStatement &bind(int index, ByteView value);
    // True while a row is available.
    bool step();
    void reset();
    std::int64_t int64At(int column) const;
    ByteView blobAt(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
};

class SqliteDatabase
{
public:
    // Opens or creates the file in WAL mode.
    explicit SqliteDatabase(const std::string &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void exec(const char *sql);
    sqlite3 *handle() const { return m_db; }
    std::int64_t changes() const;

private:
    sqlite3 *m_db = nullptr;
};

// Commits when commit() is called, rolls back otherwise.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();
    void commit();

private:
    SqliteDatabase &m_db;
    bool m_done = false;
};

// Thrown for a file that is not a database or is damaged, so the history can set it aside.
class SqliteCorrupt : public std::runtime_error
{
public:
    SqliteCorrupt()
        : std::runtime_error("the store file is damaged")
    {}
};

} // namespace kiveta::core

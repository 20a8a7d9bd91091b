// The SQLite file that holds an MLS client's state as sealed rows, one table of (id, data):
// each row's data is sealed with XChaCha20-Poly1305 under the state key with the row's id as
// associated data, and ids are keyed BLAKE2b hashes of the row's name, so the file shows only
// how many rows there are and how large. WAL mode, every commit synced; the connection holds the
// file's lock for its life, so a second client on the same file is refused.
#pragma once

#include "bytes.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kiveta::mls {

class StateDatabase
{
public:
    static constexpr std::size_t kIdSize = 16;
    static constexpr std::string_view kRecordKind = "kiveta.mls_state_row.v2";

    struct Row
    {
        Bytes id;
        Bytes plain;
    };
    // A row to store, or with no data, to delete.
    struct Change
    {
        Bytes id;
        std::optional<Bytes> plain;
    };

    // Whether the file at `path` starts like a SQLite database (a missing file does not).
    static bool isDatabase(const std::string &path);

    StateDatabase(const std::string &path, const Bytes &key);
    ~StateDatabase();
    StateDatabase(const StateDatabase &) = delete;
    StateDatabase &operator=(const StateDatabase &) = delete;

    Bytes rowId(const Bytes &name) const;
    std::vector<Row> readAll();
    // Applies the changes in one transaction, synced before it returns.
    void apply(const std::vector<Change> &changes);
    // Moves everything from the write-ahead log into the main file.
    void checkpoint();

private:
    // `what` names the step in the error text.
    void exec(const char *sql, const char *what);
    [[noreturn]] void fail(const char *what) const;

    std::string m_path;
    Bytes m_key;
    Bytes m_idKey;
    sqlite3 *m_db = nullptr;
};

} // namespace kiveta::mls

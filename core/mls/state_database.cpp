/*
 * Keeps encrypted rows in a SQLite file, sealing them on the way in and opening them on the way
 * out. The constructor derives a second key for row ids, opens the connection and takes the file's
 * lock; `apply` then writes batches and `readAll` returns everything decrypted. SQLite errors go
 * through `exec` and `fail`, which turn them into exceptions. Callers get an id from `rowId` and
 * pass it back in a change, and that same id is bound into the row's encryption.
 */
#include "state_database.h"

#include "errors.h"

#include <sodium.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace kiveta::mls {

namespace {

// The array's size counts the terminating zero, which is also the 16th byte of SQLite's file
// header, so the comparison covers all 16 bytes.
constexpr char kMagic[] = "SQLite format 3";
constexpr std::string_view kIdKeyLabel = "kiveta mls state row ids";

struct StatementDeleter
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Ties sealed data to its row: moved under another id, it no longer decrypts. The prefix has a
// fixed length, so two different ids can't give the same bytes.
Bytes associatedData(const Bytes &id)
{
    Bytes ad(StateDatabase::kRecordKind.begin(), StateDatabase::kRecordKind.end());
    ad.insert(ad.end(), id.begin(), id.end());
    return ad;
}

} // namespace

bool StateDatabase::isDatabase(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char head[sizeof kMagic] = {};
    // A file shorter than the header makes the read fail, which gives false just as a missing file
    // does.
    return in.read(head, sizeof head) && std::equal(head, head + sizeof head, kMagic);
}

StateDatabase::StateDatabase(const std::string &path, const Bytes &key)
    : m_path(path)
    , m_key(key)
    , m_idKey(crypto_generichash_KEYBYTES)
{
    if (m_key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        throw MlsError("state key must be 32 bytes");
    // Returns 1 when the library is already initialised, so only a negative result is an error.
    if (sodium_init() < 0)
        throw MlsError("libsodium init failed");
    // Ids are hashed under a key derived from the state key, which keeps the encryption key itself
    // out of the id hashes.
    crypto_generichash(m_idKey.data(), m_idKey.size(),
                       reinterpret_cast<const unsigned char *>(kIdKeyLabel.data()),
                       kIdKeyLabel.size(), m_key.data(), m_key.size());
    // Created private before SQLite opens it; the log file takes the same mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // A failed open is not reported here; SQLite's own open below decides whether the path can be
    // used.
    if (fd >= 0)
        ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite normally returns a handle even when opening fails. It carries the error text and
        // still has to be closed.
        const std::string text = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw MlsError("state file open failed for " + path + ": " + text);
    }
    try {
        // Exclusive before WAL: the log index then lives in this process's memory, and the
        // lock, taken by the first transaction, is held until the connection closes.
        exec("PRAGMA locking_mode=EXCLUSIVE", "open");
        exec("PRAGMA journal_mode=WAL", "open");
        exec("PRAGMA synchronous=FULL", "open");
        exec("PRAGMA secure_delete=ON", "open");
        exec("BEGIN EXCLUSIVE", "open");
        exec("CREATE TABLE IF NOT EXISTS rows (id BLOB PRIMARY KEY, data BLOB NOT NULL)", "open");
        exec("COMMIT", "open");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

StateDatabase::~StateDatabase()
{
    sqlite3_close(m_db);
}

void StateDatabase::exec(const char *sql, const char *what)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw MlsError("state file is in use by another client: " + m_path);
    if (rc != SQLITE_OK)
        fail(what);
}

// The message describes the connection's latest failure, so call this before any other SQLite call
// on it.
void StateDatabase::fail(const char *what) const
{
    throw MlsError(std::string("state file ") + what + " failed for " + m_path + ": " +
                   sqlite3_errmsg(m_db));
}

// The same name gives the same id under one state key, which is what lets a later write replace
// the row.
Bytes StateDatabase::rowId(const Bytes &name) const
{
    Bytes id(kIdSize);
    crypto_generichash(id.data(), id.size(), name.data(), name.size(), m_idKey.data(),
                       m_idKey.size());
    return id;
}

// Rows come back in no promised order. Stored data is a 24-byte nonce, then the ciphertext with
// its 16-byte tag, so 100 plain bytes take 140.
std::vector<StateDatabase::Row> StateDatabase::readAll()
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT id, data FROM rows", -1, &raw, nullptr) != SQLITE_OK)
        fail("read");
    Statement select(raw);
    constexpr auto kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    constexpr auto kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
    std::vector<Row> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto *id = static_cast<const std::uint8_t *>(sqlite3_column_blob(select.get(), 0));
        const auto idSize = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0));
        const auto *sealed =
            static_cast<const std::uint8_t *>(sqlite3_column_blob(select.get(), 1));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 1));
        Row row{Bytes(id, id + idSize), {}};
        // Has to precede the subtraction below, which would wrap around for a shorter blob.
        if (size < kNonce + kTag)
            throw MlsError("state file is truncated: " + m_path);
        row.plain.resize(size - kNonce - kTag);
        const auto ad = associatedData(row.id);
        unsigned long long plainSize = 0;
        // Fails alike for a wrong key, altered data or an altered id.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(row.plain.data(), &plainSize, nullptr,
                                                       sealed + kNonce, size - kNonce, ad.data(),
                                                       ad.size(), sealed, m_key.data()) != 0)
            throw MlsError("state file does not open with this key: " + m_path);
        rows.push_back(std::move(row));
    }
    // Any other result means the read stopped early, and a partial list must not pass for the
    // whole state.
    if (rc != SQLITE_DONE)
        fail("read");
    return rows;
}

void StateDatabase::apply(const std::vector<Change> &changes)
{
    if (changes.empty())
        return;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO rows (id, data) VALUES (?1, ?2) "
                           "ON CONFLICT (id) DO UPDATE SET data = excluded.data",
                           -1, &raw, nullptr) != SQLITE_OK)
        fail("write");
    Statement upsert(raw);
    if (sqlite3_prepare_v2(m_db, "DELETE FROM rows WHERE id = ?1", -1, &raw, nullptr) != SQLITE_OK)
        fail("write");
    Statement remove(raw);

    constexpr auto kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    constexpr auto kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
    exec("BEGIN IMMEDIATE", "write");
    try {
        Bytes sealed;
        for (const auto &change : changes) {
            sqlite3_stmt *s = change.plain ? upsert.get() : remove.get();
            // A statement that has been stepped must be reset before it accepts new bindings.
            sqlite3_reset(s);
            // `SQLITE_STATIC` makes SQLite keep the pointer instead of copying, so the id and
            // `sealed` must stay unchanged until the step below.
            sqlite3_bind_blob(s, 1, change.id.data(), static_cast<int>(change.id.size()),
                              SQLITE_STATIC);
            if (change.plain) {
                const auto &plain = *change.plain;
                sealed.resize(kNonce + plain.size() + kTag);
                // Every write draws a new nonce, even for an existing row; at 24 bytes random ones
                // are not expected to repeat.
                randombytes_buf(sealed.data(), kNonce);
                const auto ad = associatedData(change.id);
                unsigned long long size = 0;
                crypto_aead_xchacha20poly1305_ietf_encrypt(
                    sealed.data() + kNonce, &size, plain.data(), plain.size(), ad.data(), ad.size(),
                    nullptr, sealed.data(), m_key.data());
                sqlite3_bind_blob(s, 2, sealed.data(), static_cast<int>(sealed.size()),
                                  SQLITE_STATIC);
            }
            if (sqlite3_step(s) != SQLITE_DONE)
                fail("write");
        }
        exec("COMMIT", "write");
    } catch (...) {
        // Called directly and not through `exec`, so a failing rollback can't replace the
        // exception being passed on.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void StateDatabase::checkpoint()
{
    exec("PRAGMA wal_checkpoint(TRUNCATE)", "checkpoint");
}

} // namespace kiveta::mls

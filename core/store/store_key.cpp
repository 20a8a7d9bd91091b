/*
 * Derives two subkeys from a store's key and uses them to hash ids and to seal and open row
 * bodies. Callers hash an id first, then pass the hash as the row key to seal() and later to
 * open(), which need the same table and row key to agree. checkAgainst() uses the same sealing to
 * tell whether a key belongs to a store.
 */
#include "store/store_key.h"

#include "base/core_failure.h"
#include "crypto/sealer.h"

#include <sodium.h>

namespace kiveta::core {

namespace {

constexpr char kContext[crypto_kdf_CONTEXTBYTES] = {'k', 'v', 's', 't', 'o', 'r', 'e', '1'};
constexpr std::string_view kCheckText = "kiveta store key check";

Bytes associatedData(std::string_view table, ByteView rowKey)
{
    WireWriter writer;
    writer.writeText(table);
    writer.writeBytes(rowKey);
    return std::move(writer.bytes());
}

} // namespace

StoreKey::StoreKey(ByteView key)
    : m_sealKey(Sealer::kKeyBytes)
    , m_idKey(crypto_generichash_KEYBYTES)
{
    // Checked before deriving, since libsodium reads a fixed number of bytes from the bare
    // pointer.
    if (key.size() != kKeyBytes)
        throw CoreFailure("store key must be 32 bytes");
    // The numbers 1 and 2 keep the subkeys apart. Changing either, or the context, would leave
    // existing rows impossible to open or find.
    crypto_kdf_derive_from_key(m_sealKey.data(), m_sealKey.size(), 1, kContext, key.data());
    crypto_kdf_derive_from_key(m_idKey.data(), m_idKey.size(), 2, kContext, key.data());
}

Bytes StoreKey::idOf(std::string_view id) const
{
    Bytes hash(kIdBytes);
    // The same id and key always give the same 16 bytes, which is what lets a row be found,
    // replaced or removed by id.
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t *>(id.data()),
                       id.size(), m_idKey.data(), m_idKey.size());
    return hash;
}

Bytes StoreKey::seal(std::string_view table, ByteView rowKey, ByteView plaintext) const
{
    return Sealer::seal(m_sealKey.view(), associatedData(table, rowKey), plaintext);
}

std::optional<Bytes> StoreKey::open(std::string_view table, ByteView rowKey, ByteView sealed) const
{
    return Sealer::open(m_sealKey.view(), associatedData(table, rowKey), sealed);
}

void StoreKey::checkAgainst(SqliteDatabase &db) const
{
    db.exec("CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value BLOB NOT NULL)");
    // A new store takes this key's check record; an existing one keeps its own, which must open.
    SqliteStatement write(db.handle(),
                          "INSERT OR IGNORE INTO meta(name, value) VALUES('check', ?)");
    write.bind(1, seal("meta", {}, Sealer::label(kCheckText)));
    write.step();
    SqliteStatement read(db.handle(), "SELECT value FROM meta WHERE name = 'check'");
    // Opening is the whole test: the text inside is not compared, and a missing record counts as a
    // failure too.
    if (!read.step() || !open("meta", {}, read.blobAt(0)))
        throw CoreFailure("the store key does not open this store");
}

} // namespace kiveta::core

// The subkeys of a store's 32-byte key: one seals rows (bound to their table and row key), one
// turns chat and entry ids into keyed hashes so no id is stored in the clear.
#pragma once

#include "crypto/secret_bytes.h"
#include "store/sqlite_database.h"

#include <optional>
#include <string_view>

namespace kiveta::core {

class StoreKey
{
public:
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kIdBytes = 16;

    // Throws CoreFailure for a key of the wrong length.
    explicit StoreKey(ByteView key);

    Bytes idOf(std::string_view id) const;
    Bytes seal(std::string_view table, ByteView rowKey, ByteView plaintext) const;
    std::optional<Bytes> open(std::string_view table, ByteView rowKey, ByteView sealed) const;
    // Writes the check record into a new store, or verifies it; a wrong key throws CoreFailure.
    void checkAgainst(SqliteDatabase &db) const;

private:
    SecretBytes m_sealKey;
    SecretBytes m_idKey;
};

} // namespace kiveta::core

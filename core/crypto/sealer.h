// XChaCha20-Poly1305 sealing under a 32-byte key: a random 24-byte nonce, then ciphertext and
// tag. The associated data binds what the record is, so a record of another kind never opens.
#pragma once

#include "wire/bytes.h"

#include <optional>
#include <string_view>

namespace kiveta::core {

class Sealer
{
public:
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kNonceBytes = 24;
    static constexpr std::size_t kTagBytes = 16;
    static constexpr std::size_t kOverhead = kNonceBytes + kTagBytes;

    static constexpr std::string_view kLocalRecord = "kiveta.local-record.v1";
    static constexpr std::string_view kArchiveEntry = "kiveta.archive-entry.v1";
    static constexpr std::string_view kKeyEnvelope = "kiveta.key-envelope.v1";

    // `out` holds plaintext.size() + kOverhead bytes; the key is kKeyBytes long.
    static void sealInto(std::uint8_t *out, ByteView key, ByteView associated, ByteView plaintext);
    static Bytes seal(ByteView key, ByteView associated, ByteView plaintext);
    // Writes plaintext (sealed.size() - kOverhead bytes) to `out`; false when the record does
    // not open, and `out` is then wiped.
    static bool openInto(std::uint8_t *out, ByteView key, ByteView associated, ByteView sealed);
    static std::optional<Bytes> open(ByteView key, ByteView associated, ByteView sealed);
    static ByteView label(std::string_view text)
    {
        return ByteView(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    }
};

} // namespace kiveta::core

// Ed25519 signatures with a 32-byte seed as the secret key.
#pragma once

#include "wire/bytes.h"

#include <optional>

namespace kiveta::core {

class Signer
{
public:
    static constexpr std::size_t kSeedBytes = 32;
    static constexpr std::size_t kPublicKeyBytes = 32;
    static constexpr std::size_t kSignatureBytes = 64;

    static Bytes newSecretKey();
    // Null when the seed has the wrong length.
    static std::optional<Bytes> publicKeyOf(ByteView seed);
    static std::optional<Bytes> sign(ByteView seed, ByteView message);
    static bool verify(ByteView publicKey, ByteView message, ByteView signature);
};

} // namespace kiveta::core

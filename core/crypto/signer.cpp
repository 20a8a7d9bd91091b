/*
 * Makes, uses and checks Ed25519 keys through libsodium. Callers hold just the seed; publicKeyOf
 * and sign expand it afresh on each call, so no expanded key is kept between calls.
 */
#include "crypto/signer.h"

#include "crypto/secret_bytes.h"

#include <sodium.h>

namespace kiveta::core {

Bytes Signer::newSecretKey()
{
    Bytes seed(kSeedBytes);
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::optional<Bytes> Signer::publicKeyOf(ByteView seed)
{
    if (seed.size() != kSeedBytes)
        return std::nullopt;
    Bytes publicKey(kPublicKeyBytes);
    // libsodium's secret key is 64 bytes, the seed followed by the public key, so it needs wiping
    // like the seed.
    SecretBytes secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    return publicKey;
}

std::optional<Bytes> Signer::sign(ByteView seed, ByteView message)
{
    if (seed.size() != kSeedBytes)
        return std::nullopt;
    // Needed as an output of the key expansion, though the caller gets just the signature.
    Bytes publicKey(kPublicKeyBytes);
    SecretBytes secretKey(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    Bytes signature(kSignatureBytes);
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                         secretKey.data());
    return signature;
}

bool Signer::verify(ByteView publicKey, ByteView message, ByteView signature)
{
    // libsodium takes no lengths for these two and reads 32 and 64 bytes regardless.
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes)
        return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       publicKey.data()) == 0;
}

} // namespace kiveta::core

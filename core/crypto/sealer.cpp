/*
 * Seals and opens records with libsodium's XChaCha20-Poly1305. The Into methods work on a buffer
 * the caller has sized, and seal and open allocate that buffer and call them. 100 bytes of
 * plaintext seal to 140: 24 of nonce, 100 of ciphertext, 16 of tag.
 */
#include "crypto/sealer.h"

#include <sodium.h>

#include <stdexcept>

namespace kiveta::core {

void Sealer::sealInto(std::uint8_t *out, ByteView key, ByteView associated, ByteView plaintext)
{
    if (key.size() != kKeyBytes)
        throw std::logic_error("sealing key of the wrong length");
    // The nonce must be in place first, since the encryption below reads it back from the front of
    // `out`.
    randombytes_buf(out, kNonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceBytes, nullptr, plaintext.data(),
                                               plaintext.size(), associated.data(),
                                               associated.size(), nullptr, out, key.data());
}

Bytes Sealer::seal(ByteView key, ByteView associated, ByteView plaintext)
{
    Bytes sealed(plaintext.size() + kOverhead);
    sealInto(sealed.data(), key, associated, plaintext);
    return sealed;
}

bool Sealer::openInto(std::uint8_t *out, ByteView key, ByteView associated, ByteView sealed)
{
    if (key.size() != kKeyBytes || sealed.size() < kOverhead)
        return false;
    // Cannot wrap below zero, because shorter input has already been turned away.
    std::size_t plainSize = sealed.size() - kOverhead;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            out, nullptr, nullptr, sealed.data() + kNonceBytes, sealed.size() - kNonceBytes,
            associated.data(), associated.size(), sealed.data(), key.data()) != 0) {
        sodium_memzero(out, plainSize);
        return false;
    }
    return true;
}

std::optional<Bytes> Sealer::open(ByteView key, ByteView associated, ByteView sealed)
{
    // Checked here as well as in openInto, since the subtraction below would wrap to a huge
    // allocation.
    if (sealed.size() < kOverhead)
        return std::nullopt;
    Bytes plain(sealed.size() - kOverhead);
    if (!openInto(plain.data(), key, associated, sealed))
        return std::nullopt;
    return plain;
}

} // namespace kiveta::core

// Thin wrappers over OpenSSL's EVP interface for the primitives the two supported cipher suites
// name: SHA-256, HMAC, HKDF, AES-128-GCM, ChaCha20-Poly1305, X25519 and Ed25519.
#pragma once

#include "bytes.h"

namespace kiveta::mls::primitives {

enum class Aead { Aes128Gcm, ChaCha20Poly1305 };

Bytes sha256(const Bytes &data);
Bytes hmacSha256(const Bytes &key, const Bytes &data);
Bytes hkdfExtract(const Bytes &salt, const Bytes &ikm);
Bytes hkdfExpand(const Bytes &prk, const Bytes &info, std::size_t length);

std::size_t aeadKeySize(Aead aead);
Bytes aeadSeal(Aead aead, const Bytes &key, const Bytes &nonce, const Bytes &aad,
               const Bytes &plaintext);
// Throws MlsError("AeadError ...") when the tag does not verify.
Bytes aeadOpen(Aead aead, const Bytes &key, const Bytes &nonce, const Bytes &aad,
               const Bytes &ciphertext);

Bytes x25519Public(const Bytes &privateKey);
// The shared secret; `ownPublic`, when given, receives the private key's public key.
Bytes x25519(const Bytes &privateKey, const Bytes &peerPublic, Bytes *ownPublic = nullptr);
struct X25519Ephemeral
{
    Bytes publicKey;
    Bytes sharedSecret;
};
// A fresh key pair's public key and its shared secret with `peerPublic`.
X25519Ephemeral x25519Ephemeral(const Bytes &peerPublic);

Bytes ed25519Public(const Bytes &privateKey);
Bytes ed25519Sign(const Bytes &privateKey, const Bytes &message);
bool ed25519Verify(const Bytes &publicKey, const Bytes &message, const Bytes &signature);

Bytes randomBytes(std::size_t size);

} // namespace kiveta::mls::primitives

// The crypto provider of the MLS layer: one object per supported cipher suite (0x0001 and
// 0x0003), with the labelled derivations, signatures and public-key encryption of RFC 9420 §5.
#pragma once

#include "bytes.h"
#include "hpke.h"

#include <cstdint>
#include <string_view>

namespace kiveta::mls {

// Gives MLS code one object per cipher suite for hashing, key derivation, AEAD, signatures and
// HPKE. Callers get a shared instance by id from get; its operations are const and keep nothing
// between calls, so keys and nonces are passed in each time. HpkeCiphertext is just named here,
// which is enough for declarations; code that calls the HPKE methods needs its full definition.
struct HpkeCiphertext;

class CipherSuite
{
public:
    // Both suites use X25519, SHA-256 and Ed25519 and differ in the AEAD alone, which is why
    // hashSize is a constant.
    static constexpr std::uint16_t kAes128Gcm = 0x0001;
    static constexpr std::uint16_t kChaCha20Poly1305 = 0x0003;

    static bool supported(std::uint16_t id);
    // Throws MlsError for any other suite.
    static const CipherSuite &get(std::uint16_t id);

    std::uint16_t id() const { return m_id; }
    std::size_t hashSize() const { return 32; }
    // 16 bytes for AES-128-GCM, 32 for ChaCha20-Poly1305; the nonce is 12 bytes for both.
    std::size_t aeadKeySize() const { return primitives::aeadKeySize(m_aead); }
    std::size_t aeadNonceSize() const { return 12; }

    Bytes hash(const Bytes &data) const;
    Bytes mac(const Bytes &key, const Bytes &data) const;
    Bytes extract(const Bytes &salt, const Bytes &ikm) const;
    Bytes expandWithLabel(const Bytes &secret, std::string_view label, const Bytes &context,
                          std::size_t length) const;
    // expandWithLabel with an empty context and an output of hashSize bytes.
    Bytes deriveSecret(const Bytes &secret, std::string_view label) const;
    Bytes deriveTreeSecret(const Bytes &secret, std::string_view label, std::uint32_t generation,
                           std::size_t length) const;
    Bytes refHash(std::string_view label, const Bytes &value) const;

    Bytes seal(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &pt) const;
    Bytes open(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &ct) const;

    Bytes signWithLabel(const Bytes &privateKey, std::string_view label,
                        const Bytes &content) const;
    bool verifyWithLabel(const Bytes &publicKey, std::string_view label, const Bytes &content,
                         const Bytes &signature) const;
    Bytes signaturePublicKey(const Bytes &privateKey) const;

    HpkeCiphertext encryptWithLabel(const Bytes &publicKey, std::string_view label,
                                    const Bytes &context, const Bytes &plaintext) const;
    Bytes decryptWithLabel(const Bytes &privateKey, std::string_view label, const Bytes &context,
                           const HpkeCiphertext &ciphertext) const;
    const Hpke &hpke() const { return m_hpke; }

private:
    // Private, so that get alone pairs an id with its AEAD.
    CipherSuite(std::uint16_t id, primitives::Aead aead);

    std::uint16_t m_id;
    primitives::Aead m_aead;
    // Built with the same AEAD as m_aead, so HPKE and direct sealing agree on the suite.
    Hpke m_hpke;
};

} // namespace kiveta::mls

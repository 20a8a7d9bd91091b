/*
 * Turns an X25519 exchange into a key and nonce for a single message and encrypts or decrypts with
 * them. seal and open each pass their exchange result through extractAndExpand and then
 * keySchedule, so both sides must feed in the same bytes in the same order to reach the same key.
 * The object carries just the AEAD choice and two suite identifiers set by the constructor, one
 * for the encapsulation steps and one for the key schedule.
 */
#include "hpke.h"

namespace kiveta::mls {

namespace {

constexpr std::uint16_t kKemX25519 = 0x0020;
constexpr std::uint16_t kKdfSha256 = 0x0001;
constexpr std::size_t kSecretSize = 32;
constexpr std::size_t kNonceSize = 12;

// Big-endian, as the RFC encodes integers: 0x0020 is appended as 00, then 20.
void appendU16(Bytes &out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// RFC 9180 §4: LabeledExtract and LabeledExpand.
Bytes labeledExtract(const Bytes &suiteId, const Bytes &salt, std::string_view label,
                     const Bytes &ikm)
{
    Bytes input = toBytes("HPKE-v1");
    input.insert(input.end(), suiteId.begin(), suiteId.end());
    input.insert(input.end(), label.begin(), label.end());
    input.insert(input.end(), ikm.begin(), ikm.end());
    return primitives::hkdfExtract(salt, input);
}

Bytes labeledExpand(const Bytes &suiteId, const Bytes &prk, std::string_view label,
                    const Bytes &info, std::size_t length)
{
    Bytes input;
    // The output length is hashed in too, so outputs of different lengths under one label are
    // unrelated; 12 is written as 00 0c.
    appendU16(input, static_cast<std::uint16_t>(length));
    const auto tag = toBytes("HPKE-v1");
    input.insert(input.end(), tag.begin(), tag.end());
    input.insert(input.end(), suiteId.begin(), suiteId.end());
    input.insert(input.end(), label.begin(), label.end());
    input.insert(input.end(), info.begin(), info.end());
    return primitives::hkdfExpand(prk, input, length);
}

} // namespace

Hpke::Hpke(primitives::Aead aead)
    : m_aead(aead)
{
    m_kemSuiteId = toBytes("KEM");
    appendU16(m_kemSuiteId, kKemX25519);
    m_suiteId = toBytes("HPKE");
    appendU16(m_suiteId, kKemX25519);
    appendU16(m_suiteId, kKdfSha256);
    // With AES-128-GCM the identifier becomes "HPKE" 00 20 00 01 00 01, ten bytes; any other AEAD
    // value is labelled 0x0003.
    appendU16(m_suiteId, aead == primitives::Aead::Aes128Gcm ? 0x0001 : 0x0003);
}

HpkeKeyPair Hpke::generateKeyPair() const
{
    auto priv = primitives::randomBytes(32);
    auto pub = primitives::x25519Public(priv);
    return {std::move(priv), std::move(pub)};
}

// RFC 9180 §7.1.3: X25519 needs no rejection sampling.
HpkeKeyPair Hpke::deriveKeyPair(const Bytes &ikm) const
{
    const auto prk = labeledExtract(m_kemSuiteId, {}, "dkp_prk", ikm);
    auto priv = labeledExpand(m_kemSuiteId, prk, "sk", {}, 32);
    auto pub = primitives::x25519Public(priv);
    return {std::move(priv), std::move(pub)};
}

Bytes Hpke::extractAndExpand(const Bytes &dh, const Bytes &kemContext) const
{
    const auto prk = labeledExtract(m_kemSuiteId, {}, "eae_prk", dh);
    return labeledExpand(m_kemSuiteId, prk, "shared_secret", kemContext, kSecretSize);
}

void Hpke::keySchedule(const Bytes &sharedSecret, const Bytes &info, Bytes &key, Bytes &nonce) const
{
    // Grows to 65 bytes: this mode byte, then two 32-byte hashes. The PSK identifier is empty in
    // base mode, but its hash must still be present.
    Bytes context{0x00}; // mode_base
    const auto pskIdHash = labeledExtract(m_suiteId, {}, "psk_id_hash", {});
    const auto infoHash = labeledExtract(m_suiteId, {}, "info_hash", info);
    context.insert(context.end(), pskIdHash.begin(), pskIdHash.end());
    context.insert(context.end(), infoHash.begin(), infoHash.end());
    // The shared secret is the salt here; the keying material is the PSK, empty in base mode.
    const auto secret = labeledExtract(m_suiteId, sharedSecret, "secret", {});
    key = labeledExpand(m_suiteId, secret, "key", context, primitives::aeadKeySize(m_aead));
    // Used unchanged as the message nonce, since seal makes a fresh ephemeral key, and so a fresh
    // key and nonce, per message.
    nonce = labeledExpand(m_suiteId, secret, "base_nonce", context, kNonceSize);
}

HpkeSealed Hpke::seal(const Bytes &recipientPublic, const Bytes &info, const Bytes &aad,
                      const Bytes &plaintext) const
{
    auto ephemeral = primitives::x25519Ephemeral(recipientPublic);
    const auto shared =
        extractAndExpand(ephemeral.sharedSecret, concat(ephemeral.publicKey, recipientPublic));
    Bytes key, nonce;
    keySchedule(shared, info, key, nonce);
    return {std::move(ephemeral.publicKey),
            primitives::aeadSeal(m_aead, key, nonce, aad, plaintext)};
}

Bytes Hpke::open(const Bytes &enc, const Bytes &recipientPrivate, const Bytes &info,
                 const Bytes &aad, const Bytes &ciphertext) const
{
    Bytes recipientPublic;
    // Also yields the recipient's public key, which must follow enc in the context just as in
    // seal.
    const auto dh = primitives::x25519(recipientPrivate, enc, &recipientPublic);
    const auto shared = extractAndExpand(dh, concat(enc, recipientPublic));
    Bytes key, nonce;
    keySchedule(shared, info, key, nonce);
    return primitives::aeadOpen(m_aead, key, nonce, aad, ciphertext);
}

} // namespace kiveta::mls

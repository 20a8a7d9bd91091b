/*
 * Implements the labelled operations of MLS on top of the primitives and HPKE. Most of them
 * serialize a label together with the caller's data and pass the result on, so output made for one
 * purpose does not fit another. Both sides of an exchange must build the same bytes, so a change
 * to a label, a field or the field order breaks agreement with other members.
 */
#include "cipher_suite.h"

#include "codec.h"
#include "errors.h"
#include "messages.h"

namespace kiveta::mls {

namespace {

Bytes mlsLabel(std::string_view label)
{
    Bytes out = toBytes("MLS 1.0 ");
    out.insert(out.end(), label.begin(), label.end());
    return out;
}

// The info input of HKDF-Expand. It includes the output length, so asking for 16 bytes does not
// give the first 16 of a 32-byte result.
struct KdfLabel
{
    std::uint16_t length;
    Bytes label;
    Bytes context;
    KIVETA_MLS_FIELDS(length, label, context)
};

// One layout serves signatures, HPKE info and reference hashes, which differ in the label they put
// in.
struct LabeledContent
{
    Bytes label;
    Bytes content;
    KIVETA_MLS_FIELDS(label, content)
};

} // namespace

CipherSuite::CipherSuite(std::uint16_t id, primitives::Aead aead)
    : m_id(id)
    , m_aead(aead)
    , m_hpke(aead)
{}

bool CipherSuite::supported(std::uint16_t id)
{
    return id == kAes128Gcm || id == kChaCha20Poly1305;
}

const CipherSuite &CipherSuite::get(std::uint16_t id)
{
    // Built once on first use, which C++ makes thread-safe, and alive until the program exits, so
    // callers may keep the reference.
    static const CipherSuite kSuite1(kAes128Gcm, primitives::Aead::Aes128Gcm);
    static const CipherSuite kSuite3(kChaCha20Poly1305, primitives::Aead::ChaCha20Poly1305);
    if (id == kAes128Gcm)
        return kSuite1;
    if (id == kChaCha20Poly1305)
        return kSuite3;
    throw MlsError("unsupported cipher suite " + std::to_string(id));
}

Bytes CipherSuite::hash(const Bytes &data) const
{
    return primitives::sha256(data);
}

Bytes CipherSuite::mac(const Bytes &key, const Bytes &data) const
{
    return primitives::hmacSha256(key, data);
}

Bytes CipherSuite::extract(const Bytes &salt, const Bytes &ikm) const
{
    return primitives::hkdfExtract(salt, ikm);
}

Bytes CipherSuite::expandWithLabel(const Bytes &secret, std::string_view label,
                                   const Bytes &context, std::size_t length) const
{
    // The cast loses nothing for a length HKDF-SHA256 can deliver, which is at most 255 * 32 =
    // 8160 bytes.
    const KdfLabel info{static_cast<std::uint16_t>(length), mlsLabel(label), context};
    return primitives::hkdfExpand(secret, serialize(info), length);
}

Bytes CipherSuite::deriveSecret(const Bytes &secret, std::string_view label) const
{
    return expandWithLabel(secret, label, {}, hashSize());
}

Bytes CipherSuite::deriveTreeSecret(const Bytes &secret, std::string_view label,
                                    std::uint32_t generation, std::size_t length) const
{
    // The generation is the context, so one secret and label give a separate output for each
    // generation.
    return expandWithLabel(secret, label, serialize(generation), length);
}

Bytes CipherSuite::refHash(std::string_view label, const Bytes &value) const
{
    // The label goes in without the added prefix, so the caller passes it whole, as in RFC 9420's
    // "MLS 1.0 KeyPackage Reference".
    return hash(serialize(LabeledContent{toBytes(label), value}));
}

Bytes CipherSuite::seal(const Bytes &key, const Bytes &nonce, const Bytes &aad,
                        const Bytes &pt) const
{
    return primitives::aeadSeal(m_aead, key, nonce, aad, pt);
}

Bytes CipherSuite::open(const Bytes &key, const Bytes &nonce, const Bytes &aad,
                        const Bytes &ct) const
{
    return primitives::aeadOpen(m_aead, key, nonce, aad, ct);
}

Bytes CipherSuite::signWithLabel(const Bytes &privateKey, std::string_view label,
                                 const Bytes &content) const
{
    return primitives::ed25519Sign(privateKey, serialize(LabeledContent{mlsLabel(label), content}));
}

bool CipherSuite::verifyWithLabel(const Bytes &publicKey, std::string_view label,
                                  const Bytes &content, const Bytes &signature) const
{
    return primitives::ed25519Verify(publicKey, serialize(LabeledContent{mlsLabel(label), content}),
                                     signature);
}

Bytes CipherSuite::signaturePublicKey(const Bytes &privateKey) const
{
    return primitives::ed25519Public(privateKey);
}

HpkeCiphertext CipherSuite::encryptWithLabel(const Bytes &publicKey, std::string_view label,
                                             const Bytes &context, const Bytes &plaintext) const
{
    // Label and context travel in the HPKE info while the associated data stays empty.
    // decryptWithLabel has to rebuild the same info, or the ciphertext does not open.
    const auto info = serialize(LabeledContent{mlsLabel(label), context});
    auto sealed = m_hpke.seal(publicKey, info, {}, plaintext);
    return {std::move(sealed.enc), std::move(sealed.ciphertext)};
}

Bytes CipherSuite::decryptWithLabel(const Bytes &privateKey, std::string_view label,
                                    const Bytes &context, const HpkeCiphertext &ciphertext) const
{
    const auto info = serialize(LabeledContent{mlsLabel(label), context});
    return m_hpke.open(ciphertext.kemOutput, privateKey, info, {}, ciphertext.ciphertext);
}

} // namespace kiveta::mls

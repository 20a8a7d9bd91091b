// HPKE (RFC 9180) in base mode with DHKEM(X25519, HKDF-SHA256) and HKDF-SHA256, single-shot
// seal and open as MLS uses them, with AES-128-GCM or ChaCha20-Poly1305.
#pragma once

#include "bytes.h"
#include "crypto_primitives.h"

namespace kiveta::mls {

struct HpkeKeyPair
{
    Bytes privateKey;
    Bytes publicKey;
};

struct HpkeSealed
{
    Bytes enc;
    Bytes ciphertext;
};

class Hpke
{
public:
    explicit Hpke(primitives::Aead aead);

    HpkeKeyPair generateKeyPair() const;
    HpkeKeyPair deriveKeyPair(const Bytes &ikm) const;
    HpkeSealed seal(const Bytes &recipientPublic, const Bytes &info, const Bytes &aad,
                    const Bytes &plaintext) const;
    Bytes open(const Bytes &enc, const Bytes &recipientPrivate, const Bytes &info, const Bytes &aad,
               const Bytes &ciphertext) const;

private:
    Bytes extractAndExpand(const Bytes &dh, const Bytes &kemContext) const;
    void keySchedule(const Bytes &sharedSecret, const Bytes &info, Bytes &key, Bytes &nonce) const;

    primitives::Aead m_aead;
    Bytes m_kemSuiteId;
    Bytes m_suiteId;
};

} // namespace kiveta::mls

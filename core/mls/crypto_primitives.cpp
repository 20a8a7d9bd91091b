/*
 * Implements the hash, MAC, HKDF, AEAD, X25519 and Ed25519 operations over plain byte vectors,
 * mostly through OpenSSL's EVP interface, with libsodium for Ed25519 verification and random
 * bytes. The public functions check lengths where needed, wrap OpenSSL handles in owning pointers
 * and pass return codes to check(), which turns failure into an MlsError. HKDF extract and expand
 * share runHkdf, and the X25519 functions share rawPrivate, rawPublic and derive. State that
 * outlives a call is limited to the fetched HKDF and HMAC algorithms, libsodium's initialisation
 * and a per-thread cache of signing keys.
 */
#include "crypto_primitives.h"

#include "errors.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sodium.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace kiveta::mls::primitives {

namespace {

// Both supported AEADs use a 16-byte tag, which aeadSeal appends to the ciphertext and aeadOpen
// splits off again.
constexpr std::size_t kTagSize = 16;

// This and the deleters below let unique_ptr release OpenSSL handles on every exit, including when
// check() throws halfway through a function.
struct PkeyFree
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};
struct KdfCtxFree
{
    void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); }
};
struct MacCtxFree
{
    void operator()(EVP_MAC_CTX *p) const { EVP_MAC_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

[[noreturn]] void fail(const char *what)
{
    throw MlsError(std::string("crypto failure: ") + what);
}

// OpenSSL reports some failures as 0 and others as negative values, so only exactly 1 passes; a
// plain truth test would accept -1.
void check(int ok, const char *what)
{
    if (ok != 1)
        fail(what);
}

// Fetched algorithm objects are expensive to look up; fetch them once.
EVP_KDF *hkdf()
{
    // A function-local static is initialised once even when threads race here, and the object is
    // then shared for the life of the process, so callers must not free it.
    static EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

EVP_MAC *hmac()
{
    static EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

const EVP_CIPHER *cipher(Aead aead)
{
    // Every value other than Aes128Gcm selects ChaCha20-Poly1305. aeadKeySize branches the same
    // way, and the two must stay in step when a cipher is added.
    return aead == Aead::Aes128Gcm ? EVP_aes_128_gcm() : EVP_chacha20_poly1305();
}

// Runs one half of HKDF-SHA256. In extract mode key is the input keying material and the other
// argument is the salt; in expand mode they are the pseudorandom key and the info.
Bytes runHkdf(int mode, const Bytes &key, const Bytes &saltOrInfo, std::size_t length)
{
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(hkdf()));
    if (!ctx)
        fail("hkdf context");
    char digest[] = "SHA256";
    // data() on an empty vector may be null, so empty input points at a real byte with length 0
    // instead. The const_cast only satisfies the parameter constructor's signature.
    static const std::uint8_t kEmpty = 0;
    auto ptr = [](const Bytes &b) {
        return const_cast<std::uint8_t *>(b.empty() ? &kEmpty : b.data());
    };
    // Four settings plus the terminator fill the five slots. The entries point at mode, digest and
    // the input vectors without copying them, so all of these must stay alive until the derive
    // call.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode);
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ptr(key), key.size());
    params[n++] = OSSL_PARAM_construct_octet_string(
        mode == EVP_KDF_HKDF_MODE_EXTRACT_ONLY ? OSSL_KDF_PARAM_SALT : OSSL_KDF_PARAM_INFO,
        ptr(saltOrInfo), saltOrInfo.size());
    params[n] = OSSL_PARAM_construct_end();
    Bytes out(length);
    // Expansion is capped at 255 blocks of 32 bytes, so a length above 8160 fails here and throws.
    check(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params), "hkdf");
    return out;
}

// Accepts exactly 32 bytes for either key type in use here. Importing the private half also
// computes the public half, which is why rawPublic can read it from the result.
Pkey rawPrivate(int type, const Bytes &key)
{
    Pkey pkey(EVP_PKEY_new_raw_private_key(type, nullptr, key.data(), key.size()));
    if (!pkey || key.size() != 32)
        throw MlsError("invalid private key");
    return pkey;
}

Bytes rawPublic(EVP_PKEY *pkey)
{
    Bytes out(32);
    // On input size is the buffer's capacity; the call overwrites it with the length written.
    std::size_t size = out.size();
    check(EVP_PKEY_get_raw_public_key(pkey, out.data(), &size), "public key");
    out.resize(size);
    return out;
}

Bytes derive(EVP_PKEY *priv, const Bytes &peerPublic)
{
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublic.data(),
                                          peerPublic.size()));
    if (!peer || peerPublic.size() != 32)
        throw MlsError("invalid public key");
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(priv, nullptr));
    check(EVP_PKEY_derive_init(ctx.get()), "derive init");
    check(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), "derive peer");
    Bytes out(32);
    std::size_t size = out.size();
    check(EVP_PKEY_derive(ctx.get(), out.data(), &size), "x25519");
    // An all-zero shared secret means a low-order peer key (RFC 9180 §7.1.4).
    if (sodium_is_zero(out.data(), out.size()))
        throw MlsError("invalid public key");
    return out;
}

// Building an Ed25519 key object costs a scalar multiplication, so the device's long-lived
// signing keys are kept per thread. Only signature keys go in here: HPKE private keys are
// deleted for forward secrecy and must not linger.
class KeyCache
{
public:
    static constexpr std::size_t kMaxEntries = 4096;
    ~KeyCache() { clear(); }
    // The returned pointer is borrowed: it stays valid until a later get() on this thread clears a
    // full cache, or until the thread ends. make() runs only on a miss and must hand over
    // ownership of what it returns.
    template<class Make>
    EVP_PKEY *get(const Bytes &raw, Make &&make)
    {
        std::string id(raw.begin(), raw.end());
        auto it = m_keys.find(id);
        EVP_PKEY *pkey = it != m_keys.end() ? it->second : nullptr;
        if (!pkey && (pkey = make())) {
            // Nothing is evicted singly: with 4096 entries held, the next new key frees them all
            // and becomes the only entry. The fresh pkey is not in the map yet, so it survives the
            // clear.
            if (m_keys.size() >= kMaxEntries)
                clear();
            m_keys.emplace(id, pkey);
        }
        OPENSSL_cleanse(id.data(), id.size());
        return pkey;
    }

private:
    void clear()
    {
        // The map holds raw pointers, so clearing it alone would leak the key objects.
        for (auto &[key, pkey] : m_keys)
            EVP_PKEY_free(pkey);
        m_keys.clear();
    }
    std::unordered_map<std::string, EVP_PKEY *> m_keys;
};

KeyCache &signingKeys()
{
    // One cache per thread means lookups need no lock, and no thread can free a key another is
    // using.
    thread_local KeyCache cache;
    return cache;
}

} // namespace

Bytes sha256(const Bytes &data)
{
    Bytes out(32);
    unsigned int size = 0;
    check(EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr), "sha256");
    return out;
}

Bytes hmacSha256(const Bytes &key, const Bytes &data)
{
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(hmac()));
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // EVP_MAC_init treats a null key as "none supplied", so an empty key needs a non-null pointer
    // with length 0.
    static const std::uint8_t kZero = 0;
    check(EVP_MAC_init(ctx.get(), key.empty() ? &kZero : key.data(), key.size(), params),
          "hmac init");
    check(EVP_MAC_update(ctx.get(), data.data(), data.size()), "hmac update");
    Bytes out(32);
    std::size_t size = 0;
    check(EVP_MAC_final(ctx.get(), out.data(), &size, out.size()), "hmac final");
    return out;
}

Bytes hkdfExtract(const Bytes &salt, const Bytes &ikm)
{
    // Note the swapped order: the salt comes first in this function but second in runHkdf. Extract
    // output is always one SHA-256 digest, hence 32.
    return runHkdf(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, ikm, salt, 32);
}

Bytes hkdfExpand(const Bytes &prk, const Bytes &info, std::size_t length)
{
    return runHkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, prk, info, length);
}

std::size_t aeadKeySize(Aead aead)
{
    return aead == Aead::Aes128Gcm ? 16 : 32;
}

// Returns ciphertext followed by tag. The caller supplies the nonce and must never repeat it under
// the same key, since both ciphers lose their guarantees then; nothing here tracks nonces.
Bytes aeadSeal(Aead aead, const Bytes &key, const Bytes &nonce, const Bytes &aad,
               const Bytes &plaintext)
{
    if (key.size() != aeadKeySize(aead) || nonce.size() != 12)
        throw MlsError("invalid AEAD key or nonce size");
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    check(EVP_EncryptInit_ex(ctx.get(), cipher(aead), nullptr, key.data(), nonce.data()),
          "aead init");
    int len = 0;
    // A null output buffer marks the input as associated data, which has to be fed in before any
    // plaintext.
    if (!aad.empty())
        check(EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())),
              "aead aad");
    Bytes out(plaintext.size() + kTagSize);
    int written = 0;
    if (!plaintext.empty())
        check(EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(),
                                static_cast<int>(plaintext.size())),
              "aead encrypt");
    check(EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &len), "aead final");
    // The tag exists only after the final call. A 20-byte plaintext gives 36 bytes: ciphertext at
    // 0 to 19, tag at 20 to 35. Empty plaintext gives the tag alone.
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize,
                              out.data() + plaintext.size()),
          "aead tag");
    return out;
}

Bytes aeadOpen(Aead aead, const Bytes &key, const Bytes &nonce, const Bytes &aad,
               const Bytes &ciphertext)
{
    if (key.size() != aeadKeySize(aead) || nonce.size() != 12)
        throw MlsError("invalid AEAD key or nonce size");
    if (ciphertext.size() < kTagSize)
        throw MlsError(Refusal::AeadFailure, "AeadError: ciphertext too short");
    // A 36-byte input leaves 20 bytes of ciphertext; exactly 16 bytes is valid and opens to an
    // empty plaintext.
    const auto size = ciphertext.size() - kTagSize;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    check(EVP_DecryptInit_ex(ctx.get(), cipher(aead), nullptr, key.data(), nonce.data()),
          "aead init");
    int len = 0;
    if (!aad.empty())
        check(EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())),
              "aead aad");
    Bytes out(size);
    int written = 0;
    if (size > 0)
        check(EVP_DecryptUpdate(ctx.get(), out.data(), &written, ciphertext.data(),
                                static_cast<int>(size)),
              "aead decrypt");
    // The expected tag must be set before the final call, because that call does the comparison.
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize,
                              const_cast<std::uint8_t *>(ciphertext.data() + size)),
          "aead tag");
    // Decrypted bytes are unauthenticated until this succeeds, so out is returned only afterwards.
    // A wrong key, nonce or associated data also ends here, reported as AeadFailure rather than
    // through check().
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &len) != 1)
        throw MlsError(Refusal::AeadFailure, "AeadError: authentication failed");
    return out;
}

Bytes x25519Public(const Bytes &privateKey)
{
    return rawPublic(rawPrivate(EVP_PKEY_X25519, privateKey).get());
}

// ownPublic may be null. It is filled before the exchange, so it is already overwritten if
// peerPublic is then rejected.
Bytes x25519(const Bytes &privateKey, const Bytes &peerPublic, Bytes *ownPublic)
{
    auto priv = rawPrivate(EVP_PKEY_X25519, privateKey);
    if (ownPublic)
        *ownPublic = rawPublic(priv.get());
    return derive(priv.get(), peerPublic);
}

X25519Ephemeral x25519Ephemeral(const Bytes &peerPublic)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    // Starting from null makes keygen allocate the key object, which pkey then owns. The private
    // key is never returned and is released when the function exits.
    EVP_PKEY *generated = nullptr;
    check(EVP_PKEY_keygen_init(ctx.get()), "keygen init");
    check(EVP_PKEY_keygen(ctx.get(), &generated), "keygen");
    Pkey pkey(generated);
    return {rawPublic(pkey.get()), derive(pkey.get(), peerPublic)};
}

Bytes ed25519Public(const Bytes &privateKey)
{
    return rawPublic(rawPrivate(EVP_PKEY_ED25519, privateKey).get());
}

Bytes ed25519Sign(const Bytes &privateKey, const Bytes &message)
{
    // A private key of the wrong length makes rawPrivate throw inside the callback, so it never
    // enters the cache. release() passes ownership to the cache.
    auto *pkey = signingKeys().get(
        privateKey, [&] { return rawPrivate(EVP_PKEY_ED25519, privateKey).release(); });
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing; it also needs the whole
    // message in one EVP_DigestSign call.
    check(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey), "sign init");
    Bytes out(64);
    std::size_t size = out.size();
    check(EVP_DigestSign(ctx.get(), out.data(), &size, message.data(), message.size()), "sign");
    return out;
}

bool ed25519Verify(const Bytes &publicKey, const Bytes &message, const Bytes &signature)
{
    // The libsodium call takes no lengths for key and signature and reads 32 and 64 bytes, so
    // other sizes must be turned away first.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    // Verification is the cost of every received message; libsodium's verifier is more than twice
    // as fast as the EVP one here and checks the same RFC 8032 signatures (it also refuses
    // small-order keys and non-canonical encodings).
    static const int kSodiumReady = sodium_init();
    if (kSodiumReady < 0)
        fail("libsodium init");
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       publicKey.data()) == 0;
}

Bytes randomBytes(std::size_t size)
{
    static const int kSodiumReady = sodium_init();
    // sodium_init returns 1 when the library is already initialised, for instance by
    // ed25519Verify, so only negative values are failures.
    if (kSodiumReady < 0)
        fail("libsodium init");
    Bytes out(size);
    randombytes_buf(out.data(), out.size());
    return out;
}

} // namespace kiveta::mls::primitives

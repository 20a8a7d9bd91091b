/*
 * Builds a NativeKeys whose functions answer from libsodium calls in coroutines that await
 * nothing. A secret key here is just the signing seed: the public key and each signature expand it
 * afresh, so no key state is kept between calls. The only thing shared with the caller is the
 * optional list to which each derivation adds its parameters.
 */
#pragma once
// Key functions for the session tests, over libsodium directly, so these tests do not depend on
// the native core's build. The derivation is a fast stand-in that records its parameters.

#include "app/server/native_keys.h"

#include <QList>
#include <sodium.h>

namespace kiveta::testing {

struct DerivationCall
{
    QString password;
    QByteArray salt;
    qint64 memoryKiB, iterations, parallelism, length;
};

// The returned keys hold the list by raw pointer, so it must outlive the derivations made with
// them. With null nothing is recorded.
inline NativeKeys sodiumKeys(QList<DerivationCall> *derivations = nullptr)
{
    // sodium_init() returns 1 when it has already run, so building several sets of keys in one
    // process is fine; only a negative result stops it.
    if (sodium_init() < 0)
        abort();
    NativeKeys keys;
    keys.newSecretKey = []() -> QCoro::Task<QByteArray> {
        QByteArray seed(crypto_sign_SEEDBYTES, Qt::Uninitialized);
        randombytes_buf(seed.data(), std::size_t(seed.size()));
        co_return seed;
    };
    keys.publicKeyOf = [](QByteArray seed) -> QCoro::Task<QByteArray> {
        QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
        QByteArray sk(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
        // The seed's length is not passed on: libsodium reads crypto_sign_SEEDBYTES bytes, so the
        // caller must hand in a full seed.
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pk.data()),
                                 reinterpret_cast<unsigned char *>(sk.data()),
                                 reinterpret_cast<const unsigned char *>(seed.constData()));
        co_return pk;
    };
    keys.signWithKey = [](QByteArray seed, QByteArray message) -> QCoro::Task<QByteArray> {
        QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
        QByteArray sk(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pk.data()),
                                 reinterpret_cast<unsigned char *>(sk.data()),
                                 reinterpret_cast<const unsigned char *>(seed.constData()));
        // A detached signature has a fixed size, so the buffer is made to fit and the length
        // output is left null.
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             quint64(message.size()), reinterpret_cast<const unsigned char *>(sk.constData()));
        co_return signature;
    };
    keys.deriveArgon2Keys = [derivations](QString password, QByteArray salt, qint64 memoryKiB,
                                          qint64 iterations, qint64 parallelism,
                                          qint64 length) -> QCoro::Task<PasswordKeys> {
        if (derivations)
            derivations->append({password, salt, memoryKiB, iterations, parallelism, length});
        QByteArray auth(32, Qt::Uninitialized);
        // Only the password and the salt enter the hash: "ab" with the salt "c" hashes the bytes
        // "abc". Changed costs or length give the same key, so a test sees them only in the
        // recorded call.
        const QByteArray input = password.toUtf8() + salt;
        crypto_generichash(reinterpret_cast<unsigned char *>(auth.data()), 32,
                           reinterpret_cast<const unsigned char *>(input.constData()), quint64(input.size()),
                           nullptr, 0);
        co_return PasswordKeys{auth, QByteArray(32, '\x02')};
    };
    return keys;
}

} // namespace kiveta::testing

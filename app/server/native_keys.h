#pragma once
// The native core's key functions the session code needs: proof keys, their public halves,
// signatures and the password derivation.

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

namespace kiveta {

struct PasswordKeys
{
    QByteArray authKey;
    QByteArray envelopeKey;
};

struct NativeKeys
{
    std::function<QCoro::Task<QByteArray>()> newSecretKey;
    std::function<QCoro::Task<QByteArray>(QByteArray secretKey)> publicKeyOf;
    std::function<QCoro::Task<QByteArray>(QByteArray secretKey, QByteArray message)> signWithKey;
    std::function<QCoro::Task<PasswordKeys>(QString password, QByteArray salt, qint64 memoryKiB,
                                            qint64 iterations, qint64 parallelism, qint64 length)>
        deriveArgon2Keys;
};

} // namespace kiveta

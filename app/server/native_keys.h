#pragma once
// The native core's key functions the session code needs: proof keys, their public halves,
// signatures and the password derivation. Tests can put other implementations in.

#include "app/bridge/core_records.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

namespace kiveta {

struct NativeKeys
{
    std::function<QCoro::Task<QByteArray>()> newSecretKey;
    std::function<QCoro::Task<QByteArray>(QByteArray secretKey)> publicKeyOf;
    std::function<QCoro::Task<QByteArray>(QByteArray secretKey, QByteArray message)> signWithKey;
    std::function<QCoro::Task<PasswordKeys>(QString password, QByteArray salt, qint64 memoryKiB,
                                            qint64 iterations, qint64 parallelism, qint64 length)>
        deriveArgon2Keys;
};

// The functions of the loaded native core.
NativeKeys nativeCoreKeys();

} // namespace kiveta

#pragma once
// The statement by which the account identity key vouches for one device's signature key: the
// domain tag, user id, device id, base64 of the device key and the generation, joined with "|".

#include "app/crypto/api_records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace kiveta {

QByteArray identityStatementBytes(const QString &deviceId, qint64 generation,
                                  const QByteArray &deviceKey, const QString &userId);

// The generation of a new statement for the device: one above the account's generation, else
// the device's, else 0.
qint64 nextStatementGeneration(const DeviceRecord &device);

// The native signature check: public key, message, signature.
using SignatureCheck = std::function<QCoro::Task<bool>(QByteArray publicKey, QByteArray message,
                                                       QByteArray signature)>;

} // namespace kiveta

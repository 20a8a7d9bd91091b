/*
 * Builds the byte string that is signed and later checked for a device, and picks the generation
 * for its next statement.
 */
#include "app/crypto/identity_statement.h"

namespace kiveta {

namespace {
constexpr char kDomainTag[] = "kiveta-identity-v1";
static_assert(sizeof(kDomainTag) - 1 == 18);
} // namespace

QByteArray identityStatementBytes(const QString &deviceId, qint64 generation,
                                  const QByteArray &deviceKey, const QString &userId)
{
    // The parts follow the signed order, not the parameter order; any change breaks existing
    // signatures.
    return QByteArray(kDomainTag) + '|' + userId.toUtf8() + '|' + deviceId.toUtf8() + '|' +
           deviceKey.toBase64() + '|' + QByteArray::number(generation);
}

qint64 nextStatementGeneration(const DeviceRecord &device)
{
    return device.accountGeneration.value_or(device.identityGeneration.value_or(0)) + 1;
}

} // namespace kiveta

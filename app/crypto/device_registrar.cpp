/*
 * Brings a device onto the server in three ordered steps: create its record, announce a signed
 * statement, then upload key packages. The id returned by the first step goes into both the
 * statement bytes and the preference key of the last-resort stamp, so nothing can run before it.
 * The later two steps go through runOptionalCall, and registration still returns a record when
 * they yield nothing. The stamp written after an upload, together with the server's own status,
 * decides whether a later refill renews the last-resort package.
 */
#include "app/crypto/device_registrar.h"

#include "app/crypto/identity_statement.h"
#include "app/server/api_failure.h"

#include <QDateTime>

namespace kiveta {

QString DeviceRegistrar::lastResortStampKey(const QString &deviceId)
{
    return QStringLiteral("last_resort_published_") + deviceId;
}

bool DeviceRegistrar::lastResortDue(const QString &deviceId)
{
    std::optional<qint64> stamp;
    try {
        stamp = m_preferences.getInt(lastResortStampKey(deviceId));
    } catch (const FormatException &) {
        // A stamp of another kind counts as none: the package is published again.
        stamp.reset();
    }
    // kLastResortAge is 2,419,200,000 ms, or 28 days. A stamp 27 days old is not due, one exactly
    // 28 days old is.
    return !stamp || QDateTime::currentMSecsSinceEpoch() - *stamp >= kLastResortAge.count();
}

QCoro::Task<void> DeviceRegistrar::saveLastResortStamp(QString deviceId)
{
    co_await m_preferences.setInt(lastResortStampKey(deviceId),
                                  QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<DeviceRegistration> DeviceRegistrar::registerDevice(const MlsClient &client)
{
    const QByteArray key = co_await client.signaturePublicKey();
    DeviceRecord device = co_await m_devicesApi.createDevice(key, DeviceKind::desktop);
    std::function<QCoro::Task<std::optional<DeviceRecord>>()> announce = [this, device, &client] {
        return announceStatement(device, client);
    };
    const auto announced = co_await runOptionalCall<std::optional<DeviceRecord>>(
        QStringLiteral("подпись ключа устройства"), std::move(announce));
    // The outer optional is empty when the step failed, the inner one when there was nothing to
    // announce. Either way the record from createDevice stays in use.
    if (announced && *announced) {
        // Only the creation reply says whether an older device was replaced; the session start
        // needs that for the reset notice.
        const bool replacedPrevious = device.replacedPrevious;
        device = **announced;
        device.replacedPrevious = replacedPrevious;
    }
    std::function<QCoro::Task<KeyPackageStatus>()> refill = [this, &client, id = device.id] {
        return refillKeyPackages(client, id);
    };
    const auto status = co_await runOptionalCall<KeyPackageStatus>(
        QStringLiteral("пополнение прекеев"), std::move(refill));
    co_return DeviceRegistration{device, status};
}

QCoro::Task<std::optional<DeviceRecord>> DeviceRegistrar::announceStatement(DeviceRecord device,
                                                                            const MlsClient &client)
{
    if (device.identityAnnounced)
        co_return std::nullopt;
    // The same number is signed into the statement and sent beside the signature, so it is
    // computed once here.
    const qint64 generation = nextStatementGeneration(device);
    const QByteArray deviceKey = co_await client.signaturePublicKey();
    const QByteArray statement =
        identityStatementBytes(device.id, generation, deviceKey, m_accountId);
    const std::optional<QByteArray> signature =
        co_await m_accountKeys.signWithAccountKey(statement);
    if (!signature)
        co_return std::nullopt;
    co_return co_await m_devicesApi.announceIdentity(*signature, generation);
}

QCoro::Task<KeyPackageStatus> DeviceRegistrar::refillKeyPackages(const MlsClient &client,
                                                                 QString deviceId)
{
    const KeyPackageStatus status = co_await m_devicesApi.keyPackageStatus();
    // With 19 packages available this asks for 31 to reach 50; with 20 it asks for none.
    qint64 count = status.available >= kRefillBelow ? 0 : kKeyPackageTarget - status.available;
    const bool lastResort = !status.hasLastResort || lastResortDue(deviceId);
    if (count == 0 && !lastResort)
        co_return status;
    // A last-resort package due on its own still travels with one ordinary package, so 20
    // available becomes 21.
    if (lastResort && count < 1)
        count = 1;
    QList<QByteArray> packages;
    for (qint64 i = 0; i < count; ++i)
        packages.append(co_await client.newKeyPackage());
    std::optional<QByteArray> lastResortPackage;
    if (lastResort)
        lastResortPackage = co_await client.newLastResortKeyPackage();
    const KeyPackageStatus uploaded =
        co_await m_devicesApi.uploadKeyPackages(std::move(packages), std::move(lastResortPackage));
    // Reached only when the upload did not throw; after a failed upload the old stamp stays and
    // the package remains due.
    if (lastResort)
        co_await saveLastResortStamp(deviceId);
    co_return uploaded;
}

} // namespace kiveta

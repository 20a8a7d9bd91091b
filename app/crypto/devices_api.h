#pragma once
// The REST calls under "/devices" and "/key-packages": the account's devices, the identity
// statement, and publishing and claiming key packages.

#include "app/crypto/api_records.h"
#include "app/server/api_client.h"

#include <QStringList>

#include <optional>

namespace kiveta {

class DevicesApi
{
public:
    explicit DevicesApi(ApiClient &client)
        : m_client(client)
    {}

    QCoro::Task<KeyPackageStatus> uploadKeyPackages(QList<QByteArray> packages,
                                                    std::optional<QByteArray> lastResort);
    QCoro::Task<KeyPackageStatus> keyPackageStatus();
    QCoro::Task<DeviceRecord> createDevice(QByteArray signaturePublicKey, DeviceKind kind);
    QCoro::Task<DeviceRecord> announceIdentity(QByteArray signature, qint64 generation);
    QCoro::Task<QList<DeviceRecord>> listDevices();
    QCoro::Task<void> removeDevice(QString deviceId);

    // One package of one of the user's devices.
    QCoro::Task<ClaimedKeyPackage> claimKeyPackages(QString userId);
    // One package per device (all the user's devices when no ids are given). A server that does
    // not know the route gives an empty list with `emptyWhenUnknown`, else the single package of
    // claimKeyPackages.
    QCoro::Task<ClaimedKeyPackages>
    claimDeviceKeyPackages(QString userId, std::optional<QStringList> deviceIds = {},
                           bool emptyWhenUnknown = false);

private:
    ApiClient &m_client;
};

} // namespace kiveta

#pragma once
// Registers this device with the backend under its MLS signature key, announces the statement
// that ties it to the account, and keeps enough key packages (and a fresh last-resort one) on
// the server for others to add the device while it is offline.

#include "app/bridge/mls_client.h"
#include "app/core/preferences.h"
#include "app/crypto/account_keys.h"
#include "app/crypto/devices_api.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace kiveta {

struct DeviceRegistration
{
    DeviceRecord device;
    // None when the refill step failed.
    std::optional<KeyPackageStatus> keyPackages;
};

class DeviceRegistrar
{
public:
    // A refill below this many packages on the server, up to kKeyPackageTarget.
    static constexpr qint64 kRefillBelow = 20;
    static constexpr qint64 kKeyPackageTarget = 50;
    static constexpr std::chrono::milliseconds kLastResortAge{2'419'200'000};

    DeviceRegistrar(QString accountId, AccountKeys &accountKeys, DevicesApi devicesApi,
                    Preferences &preferences)
        : m_accountId(std::move(accountId))
        , m_accountKeys(accountKeys)
        , m_devicesApi(devicesApi)
        , m_preferences(preferences)
    {}

    // The client must outlive each call. Registration fails only when the device cannot be created;
    // the statement and the refill are optional steps.
    QCoro::Task<DeviceRegistration> registerDevice(const MlsClient &client);
    // None when the device has announced already or this device has no account identity key.
    QCoro::Task<std::optional<DeviceRecord>> announceStatement(DeviceRecord device,
                                                               const MlsClient &client);
    QCoro::Task<KeyPackageStatus> refillKeyPackages(const MlsClient &client, QString deviceId);

    bool lastResortDue(const QString &deviceId);
    QCoro::Task<void> saveLastResortStamp(QString deviceId);
    static QString lastResortStampKey(const QString &deviceId);

private:
    QString m_accountId;
    AccountKeys &m_accountKeys;
    DevicesApi m_devicesApi;
    Preferences &m_preferences;
};

} // namespace kiveta

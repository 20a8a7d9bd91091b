/*
 * Translates device and key package operations into JSON requests and typed replies. Each method
 * builds a body or path, sends it through the shared ApiClient with sendAuthorised, and, where a
 * reply matters, hands it to a reader function that makes the record. No state is kept between
 * calls, so any order the server needs, such as creating a device before announcing it, is up to
 * the caller. Claiming per device is the one call with a second route to fall back on.
 */
#include "app/crypto/devices_api.h"

#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

namespace kiveta {

namespace {
// The name the server shows for this kind of client in the account's device list.
constexpr char kDeviceName[] = "Windows";
} // namespace

QCoro::Task<KeyPackageStatus> DevicesApi::uploadKeyPackages(QList<QByteArray> packages,
                                                            std::optional<QByteArray> lastResort)
{
    nlohmann::ordered_json body;
    auto list = nlohmann::ordered_json::array();
    // Packages are raw bytes, which JSON strings cannot carry, so they travel as Base64 text.
    for (const QByteArray &package : packages)
        list.push_back(package.toBase64().toStdString());
    body["packages"] = std::move(list);
    // Without a last-resort package the field is left out altogether instead of being sent as
    // null.
    if (lastResort)
        body["lastResort"] = lastResort->toBase64().toStdString();
    HttpRequest request =
        jsonRequest("POST", QStringLiteral("/key-packages"), std::move(body));
    std::function<KeyPackageStatus(const nlohmann::json &)> reader = readKeyPackageStatus;
    co_return co_await requestJson<KeyPackageStatus>(
        m_client.sendAuthorised(std::move(request)), std::move(reader));
}

QCoro::Task<KeyPackageStatus> DevicesApi::keyPackageStatus()
{
    HttpRequest request = jsonRequest("GET", QStringLiteral("/key-packages/status"));
    std::function<KeyPackageStatus(const nlohmann::json &)> reader = readKeyPackageStatus;
    co_return co_await requestJson<KeyPackageStatus>(
        m_client.sendAuthorised(std::move(request)), std::move(reader));
}

QCoro::Task<DeviceRecord> DevicesApi::createDevice(QByteArray signaturePublicKey, DeviceKind kind)
{
    nlohmann::ordered_json body;
    body["deviceName"] = kDeviceName;
    body["signaturePublicKey"] = signaturePublicKey.toBase64().toStdString();
    // Another kind sends no field at all, so the server sees a device without a stated kind.
    if (kind == DeviceKind::desktop)
        body["kind"] = "desktop";
    HttpRequest request =
        jsonRequest("POST", QStringLiteral("/devices"), std::move(body));
    std::function<DeviceRecord(const nlohmann::json &)> reader = readDeviceRecord;
    co_return co_await requestJson<DeviceRecord>(
        m_client.sendAuthorised(std::move(request)), std::move(reader));
}

// The statement bytes themselves are not sent, only the signature and the generation. The
// generation must therefore be the one that was signed, or the signature cannot be checked against
// it.
QCoro::Task<DeviceRecord> DevicesApi::announceIdentity(QByteArray signature, qint64 generation)
{
    nlohmann::ordered_json body;
    body["signature"] = signature.toBase64().toStdString();
    body["generation"] = generation;
    HttpRequest request =
        jsonRequest("POST", QStringLiteral("/devices/announce"), std::move(body));
    std::function<DeviceRecord(const nlohmann::json &)> reader = readDeviceRecord;
    co_return co_await requestJson<DeviceRecord>(
        m_client.sendAuthorised(std::move(request)), std::move(reader));
}

QCoro::Task<QList<DeviceRecord>> DevicesApi::listDevices()
{
    HttpRequest request = jsonRequest("GET", QStringLiteral("/devices"));
    // The reader handles a single record; requestList returns the list of them.
    std::function<DeviceRecord(const nlohmann::json &)> reader = readDeviceRecord;
    co_return co_await requestList<DeviceRecord>(
        m_client.sendAuthorised(std::move(request)), std::move(reader));
}

QCoro::Task<void> DevicesApi::removeDevice(QString deviceId)
{
    HttpRequest request =
        jsonRequest("DELETE", QStringLiteral("/devices/") + pathSegment(deviceId));
    co_await requestIgnoringBody(m_client.sendAuthorised(std::move(request)));
}

// A claim uses the package up on the server, so repeating this call is not a harmless read.
QCoro::Task<ClaimedKeyPackage> DevicesApi::claimKeyPackages(QString userId)
{
    nlohmann::ordered_json body;
    body["userId"] = userId.toStdString();
    HttpRequest request =
        jsonRequest("POST", QStringLiteral("/key-packages/claim"), std::move(body));
    std::function<ClaimedKeyPackage(const nlohmann::json &)> reader = readClaimedKeyPackage;
    co_return co_await requestJson<ClaimedKeyPackage>(
        m_client.sendAuthorised(std::move(request)), std::move(reader));
}

QCoro::Task<ClaimedKeyPackages>
DevicesApi::claimDeviceKeyPackages(QString userId, std::optional<QStringList> deviceIds,
                                   bool emptyWhenUnknown)
{
    nlohmann::ordered_json body;
    body["userId"] = userId.toStdString();
    // No value and an empty list differ: without a value the field is absent and all devices are
    // meant, while an empty list is sent as an empty array.
    if (deviceIds) {
        auto ids = nlohmann::ordered_json::array();
        for (const QString &id : *deviceIds)
            ids.push_back(id.toStdString());
        body["deviceIds"] = std::move(ids);
    }
    HttpRequest request = jsonRequest(
        "POST", QStringLiteral("/key-packages/claim-devices"), std::move(body));
    std::function<ClaimedKeyPackages(const nlohmann::json &)> reader = readClaimedKeyPackages;
    // C++ does not allow co_await inside a catch handler, so the handler just sets this flag and
    // the fallback request is sent after it.
    bool routeUnknown = false;
    try {
        co_return co_await requestJson<ClaimedKeyPackages>(
            m_client.sendAuthorised(std::move(request)), std::move(reader));
    } catch (const ApiException &error) {
        // Errors from a server that knows the route go to the caller unchanged.
        if (!error.routeUnknown)
            throw;
        routeUnknown = true;
    }
    if (routeUnknown && emptyWhenUnknown)
        co_return ClaimedKeyPackages();
    ClaimedKeyPackages single;
    // The older route takes no device ids, so the package may belong to a device that was not
    // asked for. GroupEngine::addDevices filters the reply for that reason. The id can be moved
    // here because the body above holds its own copy.
    single.append(co_await claimKeyPackages(std::move(userId)));
    co_return single;
}

} // namespace kiveta

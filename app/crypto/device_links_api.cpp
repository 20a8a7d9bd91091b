/*
 * Gives each call the same shape: build a request under /devices/links, send it authorised through
 * the ApiClient, and let a reader turn the JSON reply into a result. Errors are not handled here
 * but pass to the awaiting caller, which words them for the user. The ApiClient is held by
 * reference, so it must outlive this object and its running tasks.
 */
#include "app/crypto/device_links_api.h"

#include "app/server/api_failure.h"
#include "app/server/path_segment.h"

namespace kiveta {

namespace {
QString linkPath(const QString &linkId, const char *tail = "")
{
    // The id comes from scanned text, so it goes through pathSegment: one such as ".." raises
    // FormatException here, before a request exists.
    return QStringLiteral("/devices/links/") + pathSegment(linkId) + QLatin1String(tail);
}

} // namespace

QCoro::Task<LinkOffer> DeviceLinksApi::createLink()
{
    HttpRequest offer = jsonRequest("POST", QStringLiteral("/devices/links"));
    std::function<LinkOffer(const nlohmann::json &)> reader = readLinkOffer;
    co_return co_await requestJson<LinkOffer>(m_client.sendAuthorised(std::move(offer)),
                                              std::move(reader));
}

QCoro::Task<LinkState> DeviceLinksApi::linkState(QString linkId)
{
    HttpRequest state = jsonRequest("GET", linkPath(linkId, "/state"));
    std::function<LinkState(const nlohmann::json &)> reader = readLinkState;
    co_return co_await requestJson<LinkState>(m_client.sendAuthorised(std::move(state)),
                                              std::move(reader));
}

QCoro::Task<DeviceRecord> DeviceLinksApi::linkDevice(QString linkId)
{
    HttpRequest device = jsonRequest("GET", linkPath(linkId));
    std::function<DeviceRecord(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        // This reply wraps the record in a "device" field, whereas the confirm reply is read as
        // the record itself.
        return readDeviceRecord(json.at("device"));
    };
    co_return co_await requestJson<DeviceRecord>(m_client.sendAuthorised(std::move(device)),
                                                 std::move(reader));
}

QCoro::Task<DeviceRecord> DeviceLinksApi::confirmComputerLink(QString linkId, QByteArray signature,
                                                              qint64 generation)
{
    nlohmann::ordered_json body;
    // JSON strings cannot carry raw signature bytes, so they travel as base64.
    body["signature"] = signature.toBase64().toStdString();
    body["generation"] = generation;
    HttpRequest confirm =
        jsonRequest("POST", linkPath(linkId, "/confirm"), std::move(body));
    std::function<DeviceRecord(const nlohmann::json &)> reader = readDeviceRecord;
    co_return co_await requestJson<DeviceRecord>(m_client.sendAuthorised(std::move(confirm)),
                                                 std::move(reader));
}

} // namespace kiveta

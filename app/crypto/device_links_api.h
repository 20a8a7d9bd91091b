#pragma once
// The REST calls under "/devices/links": a computer offers a link, the account's phone reads and
// confirms it.

#include "app/crypto/api_records.h"
#include "app/server/api_client.h"

namespace kiveta {

class DeviceLinksApi
{
public:
    explicit DeviceLinksApi(ApiClient &client)
        : m_client(client)
    {}

    // The computer's side.
    QCoro::Task<LinkOffer> createLink();
    QCoro::Task<LinkState> linkState(QString linkId);
    // The phone's side: the computer behind the link, then its confirmation with the identity
    // statement for that computer.
    QCoro::Task<DeviceRecord> linkDevice(QString linkId);
    QCoro::Task<DeviceRecord> confirmComputerLink(QString linkId, QByteArray signature,
                                                  qint64 generation);

private:
    ApiClient &m_client;
};

} // namespace kiveta

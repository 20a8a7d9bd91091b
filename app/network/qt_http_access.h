#pragma once
// HTTP exchanges over QtNetwork for the application's clients: one network manager per access
// (its own connections), cookies neither sent nor kept.

#include "app/core/network_module.h"

#include <QNetworkAccessManager>

namespace kiveta::net {

class QtHttpAccess final : public HttpAccess
{
public:
    QtHttpAccess();
    std::unique_ptr<Reply> send(const Request &request) override;

private:
    QNetworkAccessManager m_network;
};

} // namespace kiveta::net

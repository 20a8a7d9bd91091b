#pragma once
// The network module over QtNetwork and QtWebSockets.

#include "app/core/network_module.h"

namespace kiveta::net {

class QtNetworkModule final : public NetworkModule
{
public:
    std::unique_ptr<HttpAccess> newHttpAccess() override;
    std::unique_ptr<WebSocketLink> newWebSocket(WebSocketEvents events) override;
    std::unique_ptr<PreviewFetcher> newPreviewFetcher(PreviewHosts hosts) override;
};

} // namespace kiveta::net

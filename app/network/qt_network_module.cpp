/*
 * Supplies the QtNetwork and QtWebSockets implementations behind the module's interfaces. Each
 * call builds a new object that the caller owns, so two accesses share no network manager and no
 * connections.
 */
#include "app/network/qt_network_module.h"

#include "app/network/link_preview_client.h"
#include "app/network/qt_http_access.h"
#include "app/network/qt_web_socket_link.h"

namespace kiveta::net {

std::unique_ptr<HttpAccess> QtNetworkModule::newHttpAccess()
{
    return std::make_unique<QtHttpAccess>();
}

std::unique_ptr<WebSocketLink> QtNetworkModule::newWebSocket(WebSocketEvents events)
{
    return std::make_unique<QtWebSocketLink>(std::move(events));
}

std::unique_ptr<PreviewFetcher> QtNetworkModule::newPreviewFetcher(PreviewHosts hosts)
{
    return std::make_unique<LinkPreviewClient>(hosts);
}

} // namespace kiveta::net

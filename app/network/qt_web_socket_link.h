/*
 * A link belongs to one socket, created with it and released by its destructor.
 */
#pragma once
// A WebSocket connection over QtWebSockets.

#include "app/core/network_module.h"

#include <QObject>

class QWebSocket;

namespace kiveta::net {

class QtWebSocketLink final : public WebSocketLink
{
public:
    explicit QtWebSocketLink(WebSocketEvents events);
    ~QtWebSocketLink() override;

    void open(const QUrl &url) override;
    void sendText(const QString &text) override;

private:
    // Has no parent; the destructor hands it to deleteLater().
    QWebSocket *m_socket;
    QObject m_receiver;
};

} // namespace kiveta::net

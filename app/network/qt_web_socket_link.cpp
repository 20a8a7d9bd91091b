/*
 * Carries text messages over a QWebSocket and reports its end through the events given at
 * construction. An end can show up as an error, a disconnect or both, and the first one supplies
 * the reason.
 */
#include "app/network/qt_web_socket_link.h"

#include <QWebSocket>

namespace kiveta::net {

QtWebSocketLink::QtWebSocketLink(WebSocketEvents events)
    : m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest))
{
    // Handlers run from copies of their owner, so `ended` may drop this link.
    const auto handlers = std::make_shared<WebSocketEvents>(std::move(events));
    // An error is often followed by `disconnected`; the shared flag lets the first through, so a
    // refused connection reports its error text and not "transport close".
    const auto ended = std::make_shared<bool>(false);
    const auto end = [handlers, ended](const QString &reason) {
        if (*ended)
            return;
        *ended = true;
        if (const auto run = handlers; run->ended)
            run->ended(reason);
    };
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, &m_receiver,
                     [handlers](const QString &text) {
                         if (const auto run = handlers; run->text)
                             run->text(text);
                     });
    QWebSocket *socket = m_socket;
    QObject::connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                     &m_receiver, [socket, end] { end(socket->errorString()); });
    QObject::connect(m_socket, &QWebSocket::disconnected, &m_receiver,
                     [end] { end(QStringLiteral("transport close")); });
}

QtWebSocketLink::~QtWebSocketLink()
{
    // Cut off before close(), so dropping the link does not report an end. Deferred deletion lets
    // a handler drop the link while the socket is still emitting.
    QObject::disconnect(m_socket, nullptr, &m_receiver, nullptr);
    m_socket->close();
    m_socket->deleteLater();
}

void QtWebSocketLink::open(const QUrl &url)
{
    m_socket->open(url);
}

void QtWebSocketLink::sendText(const QString &text)
{
    m_socket->sendTextMessage(text);
}

} // namespace kiveta::net

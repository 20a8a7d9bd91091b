/*
 * Accepts loopback connections, cuts the incoming bytes into requests and answers them from a
 * script. serve keeps a buffer for each socket, records each request once it is complete and
 * passes it to respond, which takes the first matching answer and writes it at once or after its
 * delay. All of this runs on Qt signals, so the thread's event loop has to run, and an answer must
 * be queued before the request it is meant for is handled.
 */
#include "app/testing/canned_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace kiveta::testing {

// The first header of that name wins. An absent header and one with an empty value both give an
// empty array.
QByteArray CannedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

CannedHttpServer::CannedHttpServer()
{
    // Port 0 lets the system choose a free port, which baseUrl reads back from the server.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QUrl CannedHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort()));
}

void CannedHttpServer::answer(CannedAnswer answer, bool keep)
{
    m_answers.emplace_back(std::move(answer), keep);
}

int CannedHttpServer::count(const QByteArray &method, const QString &pathPrefix) const
{
    int n = 0;
    for (const auto &request : m_requests)
        n += request.method == method && request.path.startsWith(pathPrefix);
    return n;
}

void CannedHttpServer::serve(QTcpSocket *socket)
{
    // A request may arrive in pieces, so the bytes collect here between readyRead signals. The
    // lambda shares ownership, which keeps the buffer alive as long as the connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // One read may bring several requests; the loop handles them in order and leaves an
        // incomplete one in the buffer for the next signal.
        for (;;) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            CannedRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            QString target = QString::fromUtf8(first.value(1));
            // "/api/auth/login" is recorded as "/auth/login", so scripted prefixes and count use
            // paths relative to the base URL.
            request.path = target.startsWith(QStringLiteral("/api")) ? target.mid(4) : target;
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n". With 100 bytes of headers and a Content-Length
            // of 20, the request is whole at 124 bytes; until then nothing is removed, and the
            // headers are parsed again on the next arrival.
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->remove(0, end + 4 + length);
            m_requests.append(request);
            respond(socket, request);
        }
    });
}

void CannedHttpServer::respond(QTcpSocket *socket, const CannedRequest &request)
{
    auto it = m_answers.begin();
    for (; it != m_answers.end(); ++it) {
        // An empty method matches any method and an empty prefix any path. A kept answer therefore
        // hides those queued behind it for the same requests.
        if ((it->first.method.isEmpty() || it->first.method == request.method) &&
            request.path.startsWith(it->first.pathPrefix))
            break;
    }
    CannedAnswer answer;
    if (it == m_answers.end()) {
        answer.status = 404;
        answer.body = "{\"message\":\"Cannot " + request.method + " /api" + request.path.toUtf8() + "\"}";
    } else {
        // Copied out before the erase, which destroys the queued entry.
        answer = it->first;
        if (!it->second)
            m_answers.erase(it);
    }
    // The client may hang up during the delay. Once the socket is destroyed, the timer is
    // cancelled and the pointer is null, so that reply is not counted as answered.
    QPointer<QTcpSocket> target(socket);
    auto send = [this, target, answer] {
        if (!target)
            return;
        ++m_answered;
        if (answer.dropConnection) {
            target->abort();
            return;
        }
        // The connection stays open after the reply, so Content-Length is what tells the client
        // where the body ends.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " +
                           answer.contentType +
                           (answer.location.isEmpty() ? QByteArray() : "\r\nLocation: " + answer.location) +
                           "\r\nContent-Length: " +
                           QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        target->write(reply);
    };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket, send);
    else
        send();
}

} // namespace kiveta::testing

#pragma once
// A loopback HTTP server for tests that answers from a script: each request is matched by method
// and path prefix to the first answer queued for it, and recorded. For failure injection (errors,
// garbage, slow or dropped replies) where the real backend would not misbehave.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>

namespace kiveta::testing {

struct CannedRequest
{
    QByteArray method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

struct CannedAnswer
{
    QByteArray method;
    QString pathPrefix;
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    bool dropConnection = false;
    QByteArray contentType = "application/json";
    // A "Location" header, for redirects.
    QByteArray location = {};
};

class CannedHttpServer : public QObject
{
    Q_OBJECT
public:
    CannedHttpServer();
    QUrl baseUrl() const;
    // Answers are used once each, in the order queued; `keep` answers stay for every match.
    void answer(CannedAnswer answer, bool keep = false);
    const QList<CannedRequest> &requests() const { return m_requests; }
    int count(const QByteArray &method, const QString &pathPrefix) const;
    // Replies written (or connections dropped) so far, for tests that order requests by answers.
    int answered() const { return m_answered; }

private:
    void serve(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const CannedRequest &request);

    QTcpServer m_server;
    std::deque<std::pair<CannedAnswer, bool>> m_answers;
    QList<CannedRequest> m_requests;
    int m_answered = 0;
};

} // namespace kiveta::testing

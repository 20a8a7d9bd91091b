#pragma once
// Starts the local backend (node backend/server.js) on a free loopback port with a fresh data
// folder and its test hooks, and stops it with SIGTERM. Offers blocking REST calls and test
// accounts for tests of code that talks to the backend. Every wait is bounded; a failure throws
// std::runtime_error.

#include "app/server/session.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <chrono>

namespace kiveta::testing {

struct BackendReply
{
    int status = 0;
    // Null when the body is empty or not JSON.
    nlohmann::json json;
};

struct TestAccount
{
    QString email;
    QString username;
    QByteArray authKey;
    QByteArray proofKey;
    Session session;
};

class BackendFixture
{
public:
    static constexpr std::chrono::seconds kStartTimeout{15};
    static constexpr std::chrono::seconds kCallTimeout{15};
    static constexpr std::chrono::seconds kStopTimeout{10};

    // Starts the backend; `extraArguments` go after the standard ones (for example
    // "--access-ttl-seconds", "61").
    explicit BackendFixture(QStringList extraArguments = {});
    ~BackendFixture();
    BackendFixture(const BackendFixture &) = delete;
    BackendFixture &operator=(const BackendFixture &) = delete;

    // "http://127.0.0.1:<port>/api".
    QUrl baseUrl() const;
    quint16 port() const { return m_port; }
    QString dataFolder() const { return m_data.path(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Stops with SIGTERM and waits for the exit; data stays.
    void stop();
    // Starts again on the same port and data folder, as after a server restart.
    void start();

    // `path` is relative to the base URL ("/auth/login"); a null body sends none.
    BackendReply call(const QByteArray &method, const QString &path,
                      const nlohmann::json &body = nullptr, const QString &accessToken = {});
    // Registers a fresh account with random keys; its session is the registration's.
    TestAccount registerAccount();
    // A further session of the account, with tokens of its own.
    Session signIn(const TestAccount &account);

private:
    void launch(quint16 port);

    QStringList m_extraArguments;
    QTemporaryDir m_data;
    QProcess m_process;
    QNetworkAccessManager m_network;
    quint16 m_port = 0;
};

} // namespace kiveta::testing

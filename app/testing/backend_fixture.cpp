/*
 * Runs the backend as a child process and talks to it over HTTP with calls that block the caller.
 * launch starts the process and learns the port from its first output line; baseUrl is built from
 * that port, and start hands it back to launch so that a restart keeps the address. call spins a
 * local event loop until the reply or a timeout, and registerAccount and signIn build on it,
 * turning the reply into a Session or an exception.
 */
#include "app/testing/backend_fixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <stdexcept>

namespace kiveta::testing {

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

// Goes by the reply's shape, not its status: an error body without the three strings ends in the
// exception, which carries the status for the test's log.
Session sessionFrom(const BackendReply &reply, const char *what)
{
    const auto &json = reply.json;
    // value() throws on anything but an object, so is_object is tested first. The null default
    // makes a missing key fail is_string just as a value of the wrong type does.
    if (!json.is_object() || !json.value("accessToken", nlohmann::json()).is_string() ||
        !json.value("refreshToken", nlohmann::json()).is_string() ||
        !json.value("userId", nlohmann::json()).is_string())
        throw std::runtime_error(std::string(what) + " failed with status " +
                                 std::to_string(reply.status));
    Session session;
    session.accessToken = QString::fromStdString(json["accessToken"].get<std::string>());
    session.refreshToken = QString::fromStdString(json["refreshToken"].get<std::string>());
    session.userId = QString::fromStdString(json["userId"].get<std::string>());
    return session;
}

} // namespace

BackendFixture::BackendFixture(QStringList extraArguments)
    : m_extraArguments(std::move(extraArguments))
{
    if (!m_data.isValid())
        throw std::runtime_error("no temporary folder for the backend");
    // Error output goes through to the test's own, while standard output stays piped because
    // launch reads the port line from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 asks for a free port; the one really taken is read back into m_port.
    launch(0);
}

BackendFixture::~BackendFixture()
{
    stop();
}

QUrl BackendFixture::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port));
}

void BackendFixture::start()
{
    if (!isRunning())
        launch(m_port);
}

void BackendFixture::launch(quint16 port)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        throw std::runtime_error("node is not on the PATH");
    QStringList arguments{QStringLiteral(KIVETA_BACKEND_SERVER),
                          QStringLiteral("--port"),
                          QString::number(port),
                          QStringLiteral("--data"),
                          m_data.path(),
                          QStringLiteral("--test-hooks")};
    arguments += m_extraArguments;
    m_process.start(node, arguments);
    if (!m_process.waitForStarted(int(std::chrono::milliseconds(kStartTimeout).count())))
        throw std::runtime_error("the backend did not start");
    // The first line of standard output names the port; nothing comes before it.
    const QDeadlineTimer deadline(kStartTimeout);
    // waitForReadyRead can return with only part of a line, so the loop goes on until a whole line
    // is there. The backend exiting early ends the wait without using up the deadline.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            throw std::runtime_error("the backend printed no port line");
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    static const QRegularExpression portLine(QStringLiteral(R"(^listening 127\.0\.0\.1:(\d+)$)"));
    const auto match = portLine.match(QString::fromUtf8(m_process.readLine()).trimmed());
    if (!match.hasMatch())
        throw std::runtime_error("unexpected first line from the backend");
    m_port = quint16(match.captured(1).toUInt());
}

void BackendFixture::stop()
{
    if (!isRunning())
        return;
    // Waits with the event loop running: the backend's shutdown closes WebSocket connections
    // and waits for their clients in this process to answer.
    QEventLoop loop;
    // Connected before terminate, so the exit cannot slip by between the signal to the process and
    // the start of the loop.
    QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kStopTimeout, &loop, &QEventLoop::quit);
    m_process.terminate();
    if (isRunning())
        loop.exec();
    // Still running here means that the timer ended the loop, not the exit. The process is then
    // killed and given up to five seconds to be reaped.
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

BackendReply BackendFixture::call(const QByteArray &method, const QString &path,
                                  const nlohmann::json &body, const QString &accessToken)
{
    // The path is joined as text because resolving "/auth/login" against the base URL would
    // replace its "/api" part.
    QNetworkRequest request(QUrl(baseUrl().toString() + path));
    if (!accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QByteArray payload;
    if (!body.is_null()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        payload = QByteArray::fromStdString(body.dump());
    }
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timeout left over after an early reply is
    // dropped when the loop is destroyed.
    QTimer::singleShot(kCallTimeout, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        reply->deleteLater();
        throw std::runtime_error("backend call timed out: " + method.toStdString() + ' ' +
                                 path.toStdString());
    }
    BackendReply result;
    // Without an HTTP answer, as when the connection is refused, the attribute is absent and
    // converts to 0. Such a call returns status 0 and does not throw; only the timeout does.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    // With exceptions turned off, the parser returns a discarded value for bad JSON. It becomes
    // null below, so callers see the same result for an empty body and for garbage.
    if (!bytes.isEmpty())
        result.json = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (result.json.is_discarded())
        result.json = nullptr;
    return result;
}

TestAccount BackendFixture::registerAccount()
{
    TestAccount account;
    // Six random bytes make twelve hex digits, shared by the e-mail, username and display name, so
    // accounts of one run do not collide in practice.
    const QString tag = QString::fromLatin1(randomBytes(6).toHex());
    account.email = QStringLiteral("user%1@example.test").arg(tag);
    account.username = QStringLiteral("u") + tag;
    account.authKey = randomBytes(32);
    account.proofKey = randomBytes(32);
    nlohmann::json body = nlohmann::json::object();
    body["email"] = account.email.toStdString();
    body["authKey"] = base64(account.authKey);
    body["kdfSalt"] = base64(randomBytes(16));
    body["displayName"] = "Test " + tag.toStdString();
    body["username"] = account.username.toStdString();
    body["proofKey"] = base64(account.proofKey);
    account.session = sessionFrom(call("POST", QStringLiteral("/auth/register"), body), "register");
    return account;
}

// Sends the same two keys that registration sent. The account's stored session is left as it is;
// the new one is only returned.
Session BackendFixture::signIn(const TestAccount &account)
{
    nlohmann::json body = nlohmann::json::object();
    body["email"] = account.email.toStdString();
    body["authKey"] = base64(account.authKey);
    body["proofKey"] = base64(account.proofKey);
    return sessionFrom(call("POST", QStringLiteral("/auth/login"), body), "sign-in");
}

} // namespace kiveta::testing

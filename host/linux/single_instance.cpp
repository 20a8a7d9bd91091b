#include "host/linux/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiveta::host {

namespace {
// A later start sends "open <link>" lines, then "show"; the first one reads up to this much.
constexpr qsizetype kMaxRequestBytes = 64 * 1024;

QString defaultFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("kiveta"));
}
} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
    // Only this user may see the lock and the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, peer, [this, peer] { readRequest(peer); });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

void SingleInstance::readRequest(QLocalSocket *peer)
{
    // Lines may arrive in pieces; what is not yet a whole line waits in the socket.
    while (peer->canReadLine()) {
        const QByteArray line = peer->readLine().chopped(1);
        if (line.startsWith("open ")) {
            emit linkReceived(QString::fromUtf8(line.mid(5)));
        } else if (line == "show") {
            emit activationRequested();
            peer->disconnectFromServer();
            return;
        }
    }
    if (peer->bytesAvailable() > kMaxRequestBytes)
        peer->disconnectFromServer();
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::claim()
{
    // Made private as it is made; an existing folder's mode is changed only when it is wrong, as
    // every change of mode is a metadata write the start would wait for on a busy disk.
    QDir().mkpath(QFileInfo(m_folder).absolutePath());
    const QByteArray folder = QFile::encodeName(m_folder);
    ::mkdir(folder.constData(), 0700);
    struct stat status {};
    if (::stat(folder.constData(), &status) == 0 && (status.st_mode & 07777) != 0700)
        ::chmod(folder.constData(), 0700);
    const QByteArray lockPath =
        QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("instance.lock")));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return true; // no guard possible: run without single-instance protection
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    const QString socketPath = QDir(m_folder).filePath(QStringLiteral("instance.sock"));
    // The lock proves no other instance runs, so a leftover socket file is stale.
    QLocalServer::removeServer(socketPath);
    m_server.listen(socketPath);
    return true;
}

bool SingleInstance::notifyRunning(const QStringList &links, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QDir(m_folder).filePath(QStringLiteral("instance.sock")));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray request;
    for (const QString &link : links) {
        if (!link.contains(QLatin1Char('\n')) && !link.contains(QLatin1Char('\r')))
            request += "open " + link.toUtf8() + '\n';
    }
    request += "show\n";
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.waitForDisconnected(timeoutMs);
    return true;
}

} // namespace kiveta::host

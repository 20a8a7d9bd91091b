#include "host/linux/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kiveta::host {

namespace {
// A later start sends "open <link>" lines, then "show"; the first one holds at most this much of
// a line that has not yet ended.
constexpr qsizetype kMaxRequestBytes = 64 * 1024;

QString defaultFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("kiveta"));
}

// False when the path does not fit a socket address.
bool socketAddress(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// Waits until the socket is ready for the events or the deadline passes; false on the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd watched{fd, events, 0};
    for (;;) {
        const qint64 left = deadline.remainingTime();
        const int ready =
            ::poll(&watched, 1, left < 0 ? -1 : static_cast<int>(qMin<qint64>(left, INT_MAX)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

// One later start's connection, read as its bytes arrive.
class SingleInstance::Peer : public QObject
{
public:
    Peer(int fd, QObject *parent)
        : QObject(parent)
        , m_fd(fd)
        , m_readable(fd, QSocketNotifier::Read)
    {}
    ~Peer() override
    {
        // The event loop stops watching the socket before it closes.
        m_readable.setEnabled(false);
        ::close(m_fd);
    }

    int fd() const { return m_fd; }
    QSocketNotifier &readable() { return m_readable; }
    QByteArray pending;

private:
    int m_fd;
    QSocketNotifier m_readable;
};

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_listening;
        ::close(m_listenFd);
        // Removed before the lock is released, so it is never a next instance's socket that goes.
        ::unlink(socketPath().constData());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QByteArray SingleInstance::socketPath() const
{
    return QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("instance.sock")));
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
    listen();
    return true;
}

void SingleInstance::listen()
{
    // Bound under a name of its own and made the user's only before it takes the socket's name,
    // so no one else ever finds it open. The lock proves no other instance runs, so a leftover
    // socket under that name is stale and the rename replaces it.
    const QByteArray path = socketPath();
    const QByteArray bound = path + ".new";
    sockaddr_un address{};
    if (!socketAddress(bound, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(bound.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    if (::chmod(bound.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(bound.constData(), path.constData()) != 0) {
        ::close(fd);
        ::unlink(bound.constData());
        return;
    }
    m_listenFd = fd;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
}

void SingleInstance::acceptPeers()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN) {
                // Out of descriptors or memory: the waiting starts are taken a moment later, as a
                // queue left waiting would wake the event loop at once, again and again.
                m_listening->setEnabled(false);
                QTimer::singleShot(100, m_listening,
                                   [listening = m_listening] { listening->setEnabled(true); });
            }
            return;
        }
        auto *peer = new Peer(fd, this);
        connect(&peer->readable(), &QSocketNotifier::activated, peer,
                [this, peer] { readRequest(peer); });
    }
}

void SingleInstance::readRequest(Peer *peer)
{
    // One read a turn, so a peer that keeps writing never holds the event loop; what is not yet
    // a whole line waits for the next.
    char chunk[4096];
    const ssize_t received = ::read(peer->fd(), chunk, sizeof chunk);
    if (received < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // A receiver of the signals may run an event loop of its own: the socket is not read again
    // until these lines are done.
    peer->readable().setEnabled(false);
    if (received <= 0) {
        peer->deleteLater();
        return;
    }
    peer->pending.append(chunk, received);
    qsizetype start = 0;
    for (qsizetype end = peer->pending.indexOf('\n'); end >= 0;
         end = peer->pending.indexOf('\n', start)) {
        const QByteArrayView line = QByteArrayView(peer->pending).sliced(start, end - start);
        start = end + 1;
        if (line.startsWith("open ")) {
            emit linkReceived(QString::fromUtf8(line.sliced(5)));
        } else if (line == QByteArrayView("show")) {
            emit activationRequested();
            peer->deleteLater();
            return;
        }
    }
    peer->pending.remove(0, start);
    if (peer->pending.size() > kMaxRequestBytes) {
        peer->deleteLater();
        return;
    }
    peer->readable().setEnabled(true);
}

bool SingleInstance::notifyRunning(const QStringList &links, int timeoutMs)
{
    sockaddr_un address{};
    if (!socketAddress(socketPath(), address))
        return false;
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    // A listener whose queue is full refuses for the moment; it is asked again until the time is
    // up.
    const QDeadlineTimer connecting(timeoutMs);
    while (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) !=
           0) {
        if (errno != EAGAIN || connecting.hasExpired())
            return false;
        ::poll(nullptr, 0, 10);
    }

    QByteArray request;
    for (const QString &link : links) {
        if (!link.contains(QLatin1Char('\n')) && !link.contains(QLatin1Char('\r')))
            request += "open " + link.toUtf8() + '\n';
    }
    request += "show\n";
    const QDeadlineTimer writing(timeoutMs);
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t written = ::send(socket.get(), request.constData() + sent,
                                       static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!waitFor(socket.get(), POLLOUT, writing))
                return false;
        } else {
            return false;
        }
    }

    // The running instance closes once it has read the request.
    const QDeadlineTimer closing(timeoutMs);
    char ignored[256];
    while (waitFor(socket.get(), POLLIN, closing)) {
        const ssize_t received = ::read(socket.get(), ignored, sizeof ignored);
        if (received == 0 || (received < 0 && errno != EINTR && errno != EAGAIN))
            break;
    }
    return true;
}

} // namespace kiveta::host

/*
 * Takes an exclusive lock on a file beside the guarded one and keeps it in a map, so later callers
 * share it. lockFor looks in the map first and calls lock only on a miss. The entry is added after
 * the lock succeeds, so a failure throws and leaves no entry.
 */
#include "app/core/file_lock_map.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kiveta {

FileSystemError::FileSystemError(QString path_, QString message_)
    : AppException(QStringLiteral("FileSystemError"),
                   QStringLiteral("FileSystemError(%1): %2").arg(path_, message_))
    , path(std::move(path_))
    , message(std::move(message_))
{}

LockFile::LockFile(QString path, int descriptor)
    : m_path(std::move(path))
    , m_descriptor(descriptor)
{}

LockFile::~LockFile()
{
    ::close(m_descriptor);
}

FileLockMap &FileLockMap::shared()
{
    // Never deleted, so no destructor closes the descriptors during exit; the kernel drops the
    // locks when the process ends.
    static FileLockMap *map = new FileLockMap;
    return *map;
}

QCoro::Task<std::shared_ptr<const LockFile>> FileLockMap::lockFor(QString guardedFile)
{
    const QString lockPath = guardedFile + QStringLiteral(".lock");
    const auto held = m_locks.find(lockPath);
    // flock belongs to the open file, not to the process, so opening the path a second time would
    // be refused even here.
    if (held != m_locks.end()) {
        // A const reference: this QCoro moves from any other lvalue given to co_return.
        const std::shared_ptr<const LockFile> &kept = held->second;
        co_return kept;
    }
    // Taken without waiting, so the entry is in the map before any other caller can ask.
    std::shared_ptr<const LockFile> locked = lock(lockPath);
    m_locks.emplace(lockPath, locked);
    co_return locked;
}

std::shared_ptr<const LockFile> FileLockMap::lock(const QString &lockPath)
{
    const QByteArray native = QFile::encodeName(lockPath);
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor and, with it, the
    // lock.
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw FileSystemError(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            throw AppAlreadyOpen();
        throw FileSystemError(lockPath, QString::fromLocal8Bit(std::strerror(error)));
    }
    return std::make_shared<const LockFile>(lockPath, descriptor);
}

} // namespace kiveta

#pragma once
// Exclusive locks on "<guarded file>.lock", one per file, taken at most once per run and held
// until the process ends: the guard that keeps a second running copy of the application away
// from the same state file. The lock file is never deleted, so every later open is guarded too.

#include "app/core/app_exceptions.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <memory>

namespace kiveta {

class FileSystemError : public AppException
{
public:
    FileSystemError(QString path, QString message);
    QString path;
    QString message;
};

// An open lock file holding its lock; closing it ends the lock.
class LockFile
{
public:
    LockFile(QString path, int descriptor);
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;
    ~LockFile();

    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_descriptor;
};

class FileLockMap
{
public:
    // The process-wide map.
    static FileLockMap &shared();

    // The same lock for every caller of the run. AppAlreadyOpen when another process holds it,
    // FileSystemError when the lock file cannot be opened; a failed lock is tried again on the
    // next call.
    QCoro::Task<std::shared_ptr<const LockFile>> lockFor(QString guardedFile);

private:
    std::shared_ptr<const LockFile> lock(const QString &lockPath);

    std::map<QString, std::shared_ptr<const LockFile>> m_locks;
};

} // namespace kiveta

/*
 * Lets a forked child play a second running copy, then checks refusal, a later retry, sharing
 * within one run and a path that cannot be opened. Two pipes keep the steps in order: the parent
 * goes on only after the child has reported its attempt, and the child stays until the parent's
 * destructor writes to the other pipe.
 */
#include "app/core/file_lock_map.h"
#include "app/testing/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Another running copy of the application: a child process that takes the lock, says so on a
// pipe, and holds it until told to go. Only async-signal-safe calls after fork.
class OtherProcess
{
public:
    explicit OtherProcess(const QString &lockPath)
    {
        // Encoded before the fork, because the child must not allocate memory.
        const QByteArray path = QFile::encodeName(lockPath);
        if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
            const char locked =
                descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(m_ready[1], &locked, 1);
            char go = 0;
            (void)!::read(m_go[0], &go, 1);
            ::_exit(0);
        }
        // Stays 0 when the read brings nothing, which counts as not locked.
        char answer = 0;
        (void)!::read(m_ready[0], &answer, 1);
        m_locked = answer == 'y';
    }
    ~OtherProcess()
    {
        // The byte lets the child exit, and waitpid returns only once it is gone, so its lock is
        // free when the destructor ends.
        const char go = 'g';
        (void)!::write(m_go[1], &go, 1);
        ::waitpid(m_pid, nullptr, 0);
        for (int descriptor : {m_ready[0], m_ready[1], m_go[0], m_go[1]})
            ::close(descriptor);
    }

    bool locked() const { return m_locked; }

private:
    int m_ready[2] = {-1, -1};
    int m_go[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_locked = false;
};

} // namespace

TEST(FileLockMapTest, KeepsOutASecondProcessAndTriesAgainAfterARefusal)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("mls_state_d1.bin"));
    // A map of its own starts empty, unlike the shared one, and releases its locks when the test
    // ends.
    FileLockMap map;
    {
        OtherProcess other(state + QStringLiteral(".lock"));
        ASSERT_TRUE(other.locked());
        EXPECT_THROW(runTask(map.lockFor(state)), AppAlreadyOpen);
    }

    // The refusal left no entry, so this call tries the file again.
    const auto lock = runTask(map.lockFor(state));
    EXPECT_EQ(lock->path(), state + QStringLiteral(".lock"));
    EXPECT_EQ(runTask(map.lockFor(state)), lock) << "one lock per file and run";
    EXPECT_EQ(runTask(map.lockFor(state)), lock);
    // The roles are reversed: the child opens the file anew and is refused while this process
    // holds the lock.
    EXPECT_FALSE(OtherProcess(lock->path()).locked());
    EXPECT_TRUE(QFile::exists(lock->path())) << "the lock file stays while it is held";

    // O_CREAT creates the file but not its missing folder, so open fails.
    EXPECT_THROW(runTask(map.lockFor(dir.filePath(QStringLiteral("missing/state.bin")))),
                 FileSystemError);
}

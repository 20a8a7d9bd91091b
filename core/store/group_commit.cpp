/*
 * Shares one SQLite transaction between many writes, ended either by a caller or by a background
 * thread. Writers call begin, do their write and then call wrote, or commit to end it at once. The
 * store's mutex guards the counter, the opening time and the stop flag, and commit does nothing
 * when the other side got there first.
 */
#include "store/group_commit.h"

#include "base/panic_log.h"

#include <sqlite3.h>

namespace kiveta::core {

// m_thread is declared last and so starts last, when the members that run uses already exist.
GroupCommit::GroupCommit(SqliteDatabase &db, std::mutex &storeMutex)
    : m_db(db)
    , m_storeMutex(storeMutex)
    , m_begin(db.handle(), "BEGIN IMMEDIATE")
    , m_commit(db.handle(), "COMMIT")
    , m_thread([this] { run(); })
{}

GroupCommit::~GroupCommit()
{
    {
        // Setting the flag under the mutex keeps the thread from missing it between its test and
        // its wait. An exception must not leave a destructor, so it is logged.
        std::lock_guard lock(m_storeMutex);
        m_stopping = true;
        try {
            commit();
        } catch (const std::exception &error) {
            PanicLog::instance().record(std::string("history commit on close: ") + error.what());
        }
    }
    // The lock is released by now; joining while holding it would hang, as run needs it to leave
    // its wait.
    m_wake.notify_all();
    m_thread.join();
}

// SQLite may roll a transaction back by itself after a fatal error, so its own state decides.
bool GroupCommit::open() const
{
    return sqlite3_get_autocommit(m_db.handle()) == 0;
}

void GroupCommit::begin()
{
    if (open())
        return;
    m_begin.step();
    m_begin.reset();
    m_writes = 0;
    m_openedAt = std::chrono::steady_clock::now();
    // With nothing open, the thread sleeps without a deadline and has to be told to start timing.
    m_wake.notify_all();
}

void GroupCommit::wrote()
{
    if (++m_writes >= kMaxWrites)
        commit();
}

void GroupCommit::commit()
{
    if (!open())
        return;
    m_commit.step();
    m_commit.reset();
    m_writes = 0;
}

void GroupCommit::run()
{
    std::unique_lock lock(m_storeMutex);
    while (!m_stopping) {
        if (!open()) {
            m_wake.wait(lock, [this] { return m_stopping || open(); });
            continue;
        }
        // Worked out again after each wake, since the transaction may be a newer one: after a
        // commit at 10 ms and a begin at 15 ms, the deadline is 35 ms, not 20.
        auto due = m_openedAt + kDelay;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        try {
            commit();
        } catch (const std::exception &error) {
            PanicLog::instance().record(std::string("history commit: ") + error.what());
        }
    }
}

} // namespace kiveta::core

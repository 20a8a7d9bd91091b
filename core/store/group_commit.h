// Keeps one write transaction open across a burst of small writes and commits it after
// kMaxWrites writes or kDelay, whichever comes first, so a burst costs one commit instead of one
// per write. The store calls begin/wrote/commit while holding its own mutex, which the
// background commit takes too.
#pragma once

#include "store/sqlite_database.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kiveta::core {

class GroupCommit
{
public:
    static constexpr int kMaxWrites = 512;
    static constexpr std::chrono::milliseconds kDelay{20};

    GroupCommit(SqliteDatabase &db, std::mutex &storeMutex);
    // Commits what is pending.
    ~GroupCommit();
    GroupCommit(const GroupCommit &) = delete;
    GroupCommit &operator=(const GroupCommit &) = delete;

    void begin();
    void wrote();
    void commit();

private:
    bool open() const;
    void run();

    SqliteDatabase &m_db;
    std::mutex &m_storeMutex;
    SqliteStatement m_begin;
    SqliteStatement m_commit;
    int m_writes = 0;
    std::chrono::steady_clock::time_point m_openedAt;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kiveta::core

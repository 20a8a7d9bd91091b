// The machine's floor for a call answered on another thread: one thread wakes a waiting partner
// through a condition variable and sleeps on a condition until the partner wakes it back, the
// two wake-ups every call into the core's workers and back costs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kiveta::bench {

class ThreadHandoff
{
public:
    ThreadHandoff()
        : m_partner([this] { answer(); })
    {}
    ~ThreadHandoff()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_asked.notify_one();
        m_partner.join();
    }
    ThreadHandoff(const ThreadHandoff &) = delete;
    ThreadHandoff &operator=(const ThreadHandoff &) = delete;

    // One hand-off there and back.
    void roundTrip()
    {
        std::uint64_t asked = 0;
        {
            std::lock_guard lock(m_mutex);
            asked = ++m_request;
        }
        m_asked.notify_one();
        std::unique_lock lock(m_mutex);
        m_answered.wait(lock, [&] { return m_reply == asked; });
    }

private:
    void answer()
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_asked.wait(lock, [&] { return m_stopping || m_request != seen; });
                if (m_stopping)
                    return;
                seen = m_request;
                m_reply = seen;
            }
            m_answered.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_asked;
    std::condition_variable m_answered;
    std::uint64_t m_request = 0;
    std::uint64_t m_reply = 0;
    bool m_stopping = false;
    std::thread m_partner;
};

} // namespace kiveta::bench

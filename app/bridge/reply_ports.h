#pragma once
// One-shot reply ports: each native call opens one, the library posts the call's reply to it
// from any of its threads, and the awaiting task resumes with the bytes on the UI thread.

#include <QByteArray>
#include <QObject>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kiveta {

class ReplyPort
{
public:
    struct State
    {
        std::optional<QByteArray> reply;
        std::coroutine_handle<> waiter;
    };

    ReplyPort(std::int64_t number, std::shared_ptr<State> state);
    std::int64_t number() const { return m_number; }

    bool await_ready() const noexcept { return m_state->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    QByteArray await_resume() { return std::move(*m_state->reply); }

private:
    std::int64_t m_number;
    std::shared_ptr<State> m_state;
};

class ReplyPorts : public QObject
{
    Q_OBJECT
public:
    // Created on first use, on the UI thread (the bridge's initialisation), and never destroyed:
    // the library may post until the process ends.
    static ReplyPorts &instance();

    ReplyPort open();
    // The hook handed to the library: copies the reply (valid only during the call), closes the
    // port and queues the bytes to the UI thread. False for an unknown or already closed port.
    static bool post(std::int64_t port, void *message);

private:
    ReplyPorts() = default;
    void deliver(std::int64_t port, QByteArray reply);

    // UI thread only.
    std::int64_t m_lastPort = 0;
    std::unordered_map<std::int64_t, std::shared_ptr<ReplyPort::State>> m_waiting;
    // The one piece of state the library's threads touch: which ports may still take a reply.
    std::mutex m_openMutex;
    std::unordered_set<std::int64_t> m_open;
};

} // namespace kiveta

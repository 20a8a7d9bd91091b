/*
 * Carries a reply from a library thread to the coroutine that waits for it. open registers a port
 * in two tables, post takes it out of the locked one and queues the bytes, and deliver takes it
 * out of the other on the UI thread and resumes the waiter.
 */
#include "app/bridge/reply_ports.h"

#include "kiveta_core.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace kiveta {

namespace {
std::atomic<ReplyPorts *> g_ports{nullptr};
} // namespace

ReplyPort::ReplyPort(std::int64_t number, std::shared_ptr<State> state)
    : m_number(number)
    , m_state(std::move(state))
{}

ReplyPorts &ReplyPorts::instance()
{
    static ReplyPorts *ports = [] {
        auto *created = new ReplyPorts;
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        // Published only after the move to the application's thread, so post cannot queue a reply
        // to an object that still belongs to another thread.
        g_ports.store(created);
        return created;
    }();
    return *ports;
}

ReplyPort ReplyPorts::open()
{
    const std::int64_t number = ++m_lastPort;
    auto state = std::make_shared<ReplyPort::State>();
    m_waiting.emplace(number, state);
    {
        std::lock_guard lock(m_openMutex);
        m_open.insert(number);
    }
    return ReplyPort(number, std::move(state));
}

bool ReplyPorts::post(std::int64_t port, void *message)
{
    ReplyPorts *ports = g_ports.load();
    if (!ports || !message)
        return false;
    {
        std::lock_guard lock(ports->m_openMutex);
        // Looking up and closing are one step under the lock: of two posts to the same port, only
        // one erases it and goes on.
        if (ports->m_open.erase(port) == 0)
            return false;
    }
    const auto *reply = static_cast<const KvcReply *>(message);
    QByteArray bytes(reinterpret_cast<const char *>(reply->data), qsizetype(reply->length));
    // Queued even when post is called on the UI thread, so no coroutine resumes inside the
    // library's call.
    QMetaObject::invokeMethod(
        ports,
        [ports, port, bytes = std::move(bytes)]() mutable {
            ports->deliver(port, std::move(bytes));
        },
        Qt::QueuedConnection);
    return true;
}

void ReplyPorts::deliver(std::int64_t port, QByteArray reply)
{
    const auto found = m_waiting.find(port);
    if (found == m_waiting.end())
        return;
    // The state is taken out and the entry erased before resuming, because the resumed coroutine
    // may open new ports and change the map. The local pointer also keeps the state alive if the
    // coroutine drops its ReplyPort.
    const std::shared_ptr<ReplyPort::State> state = std::move(found->second);
    m_waiting.erase(found);
    state->reply = std::move(reply);
    // No waiter yet means the port has not been awaited; the stored reply then makes await_ready
    // true and the coroutine never suspends.
    if (state->waiter)
        state->waiter.resume();
}

} // namespace kiveta

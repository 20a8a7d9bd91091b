#include "api/dispatcher.h"

#include "api/call.h"
#include "api/function_table.h"
#include "api/handle_registry.h"
#include "api/worker_pool.h"
#include "base/panic_log.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace kiveta::core {

namespace {

constexpr unsigned kMaxWorkers = 4;

Bytes replyWith(ReplyAction action, const std::string &text)
{
    WireWriter writer;
    writer.writeByte(std::uint8_t(action));
    writer.writeText(text);
    return std::move(writer.bytes());
}

Bytes panicReply(const std::string &text)
{
    PanicLog::instance().record(text);
    return replyWith(ReplyAction::Panic, text);
}

// A failure the function reports as a CoreError, or as a panic when it declares no CoreError
// (an error reply for those would be a bridge failure on the host side).
Bytes failureReply(std::int32_t functionId, const std::string &text,
                   iface::CoreErrorReason reason = iface::CoreErrorReason::Unclassified)
{
    const FunctionTable &table = FunctionTable::instance();
    if (table.errorKind(functionId) != iface::ErrorKind::CoreError)
        return panicReply(std::string(table.name(functionId)) + ": " + text);
    WireWriter writer;
    writer.writeByte(std::uint8_t(ReplyAction::Error));
    writer.writeText(text);
    encodeValue(writer, reason);
    return std::move(writer.bytes());
}

void wipeAndFree(std::uint8_t *buffer, std::int32_t capacity)
{
    if (!buffer)
        return;
    // Arguments carry keys and plaintext.
    if (capacity > 0)
        sodium_memzero(buffer, std::size_t(capacity));
    std::free(buffer);
}

} // namespace

Dispatcher::Dispatcher()
{
    if (sodium_init() < 0)
        PanicLog::instance().record("libsodium could not be initialised");
}

Dispatcher &Dispatcher::instance()
{
    // Never destroyed: the host's runtime ends it through the shutdown callback.
    static Dispatcher *dispatcher = new Dispatcher;
    return *dispatcher;
}

Bytes Dispatcher::run(std::int32_t functionId, ByteView arguments)
{
    // The instance initialises libsodium once, before any function runs.
    instance();
    const FunctionTable &table = FunctionTable::instance();
    Handler handler = table.handler(functionId);
    if (!handler)
        return panicReply("unknown function id " + std::to_string(functionId));
    Call call(arguments);
    try {
        call.result().writeByte(std::uint8_t(ReplyAction::Success));
        handler(call);
        call.finish();
        return std::move(call.result().bytes());
    } catch (const EnumFailure &failure) {
        if (failure.kind() != table.errorKind(functionId))
            return panicReply(std::string(table.name(functionId)) + ": undeclared error kind");
        WireWriter writer;
        writer.writeByte(std::uint8_t(ReplyAction::Error));
        writer.writeInt32(failure.index());
        return std::move(writer.bytes());
    } catch (const CoreFailure &failure) {
        return failureReply(functionId, failure.what(), failure.reason());
    } catch (const WireError &error) {
        return failureReply(functionId, std::string("malformed arguments: ") + error.what());
    } catch (const std::exception &error) {
        return panicReply(std::string(table.name(functionId)) + ": " + error.what());
    }
}

WorkerPool *Dispatcher::pool()
{
    std::lock_guard lock(m_poolMutex);
    if (m_shutDown)
        return nullptr;
    if (!m_pool) {
        unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
        m_pool = std::make_unique<WorkerPool>(threads);
    }
    return m_pool.get();
}

Bytes Dispatcher::runBuffer(std::int32_t functionId, std::uint8_t *arguments, std::int32_t capacity,
                            std::int32_t length)
{
    Bytes reply;
    if (length < 0 || capacity < 0 || length > capacity || (!arguments && length > 0))
        reply = failureReply(functionId, "malformed argument buffer");
    else
        reply = run(functionId, ByteView(arguments, std::size_t(length)));
    wipeAndFree(arguments, capacity);
    return reply;
}

void Dispatcher::dispatch(std::int32_t functionId, std::int64_t port, std::uint8_t *arguments,
                          std::int32_t capacity, std::int32_t length)
{
    WorkerPool *workers = pool();
    if (!workers) {
        wipeAndFree(arguments, capacity);
        return;
    }
    // A short function costs less than the two thread wake-ups of a worker's round trip: it runs
    // here and its reply is posted before this returns; the host still gets it through its post
    // function, as every other reply.
    if (FunctionTable::instance().runsOnCaller(functionId) && length <= kCallerArgumentLimit) {
        Bytes reply = runBuffer(functionId, arguments, capacity, length);
        post(port, reply);
        return;
    }
    workers->post([this, workers, functionId, port, arguments, capacity, length] {
        Bytes reply = runBuffer(functionId, arguments, capacity, length);
        workers->finishingSoon();
        post(port, reply);
    });
}

void Dispatcher::post(std::int64_t port, Bytes &reply)
{
    KvcPostFunction hook = m_post.load();
    if (hook) {
        KvcReply message{reply.data(), std::int64_t(reply.size())};
        hook(port, &message);
    } else {
        PanicLog::instance().record("a reply was dropped: no post function is set");
    }
    // Replies carry opened plaintext and keys.
    sodium_memzero(reply.data(), reply.size());
}

void Dispatcher::shutdown()
{
    std::unique_ptr<WorkerPool> pool;
    {
        std::lock_guard lock(m_poolMutex);
        m_shutDown = true;
        pool = std::move(m_pool);
    }
    if (pool)
        pool->stop();
    m_post.store(nullptr);
    HandleRegistry::instance().closeAll();
}

} // namespace kiveta::core

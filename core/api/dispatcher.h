// Runs native calls: takes the argument buffer, runs the function on a worker thread (a short one
// with a small argument on the calling thread) and posts exactly one reply (action byte and
// payload) through the host's post function.
#pragma once

#include "kiveta_core.h"
#include "wire/bytes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kiveta::core {

class WorkerPool;

enum class ReplyAction : std::uint8_t { Success = 0, Error = 1, StreamClosed = 2, Panic = 3 };

class Dispatcher
{
public:
    // The most argument bytes a function marked to run on the calling thread runs there with;
    // with more it goes to a worker like any other.
    static constexpr std::int32_t kCallerArgumentLimit = 4096;

    static Dispatcher &instance();

    void setPostFunction(KvcPostFunction post) { m_post.store(post); }
    void dispatch(std::int32_t functionId, std::int64_t port, std::uint8_t *arguments,
                  std::int32_t capacity, std::int32_t length);
    void shutdown();
    // Runs one call on the calling thread and returns its reply.
    static Bytes run(std::int32_t functionId, ByteView arguments);

private:
    Dispatcher();
    void post(std::int64_t port, Bytes &reply);
    static Bytes runBuffer(std::int32_t functionId, std::uint8_t *arguments, std::int32_t capacity,
                           std::int32_t length);
    WorkerPool *pool();

    std::atomic<KvcPostFunction> m_post{nullptr};
    std::mutex m_poolMutex;
    std::unique_ptr<WorkerPool> m_pool;
    bool m_shutDown = false;
};

} // namespace kiveta::core

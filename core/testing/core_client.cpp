/*
 * Makes the core's asynchronous calls look synchronous to a test. Each dispatch takes a fresh port
 * number, and postReply() files the reply under that port in a shared map and wakes the waiters.
 * The dispatching thread then takes its own reply out of the map. The map and the condition
 * variable are global because the post function is a plain function pointer with no client
 * attached.
 */
#include "testing/core_client.h"

#include "kiveta_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

namespace kiveta::core::testing {

namespace {

std::mutex gMutex;
std::condition_variable gArrived;
std::map<std::int64_t, Reply> gReplies;
std::atomic<std::int64_t> gNextPort{1};

bool postReply(std::int64_t port, void *message)
{
    const auto *reply = static_cast<const KvcReply *>(message);
    Reply copy;
    // The first byte is the action and the rest the payload, so 5 bytes give a payload of 4. An
    // empty reply keeps the default action 0xFF.
    if (reply->length > 0) {
        copy.action = reply->data[0];
        copy.payload.assign(reply->data + 1, reply->data + reply->length);
    }
    {
        std::lock_guard lock(gMutex);
        gReplies[port] = std::move(copy);
    }
    // Wakes every waiter, as several threads may wait for different ports.
    gArrived.notify_all();
    return true;
}

} // namespace

CoreClient::CoreClient()
{
    kvc_set_post_function(&postReply);
}

Reply CoreClient::dispatchRaw(std::int32_t functionId, std::uint8_t *buffer, std::int32_t capacity,
                              std::int32_t length)
{
    std::int64_t port = gNextPort++;
    kvc_dispatch(functionId, port, buffer, capacity, length);
    std::unique_lock lock(gMutex);
    // The predicate is tested before sleeping, so a reply that came before the wait began is not
    // missed.
    bool arrived =
        gArrived.wait_for(lock, std::chrono::seconds(60), [&] { return gReplies.count(port) > 0; });
    EXPECT_TRUE(arrived) << "no reply for function " << functionId;
    // After a timeout the test goes on: the lookup creates a default Reply, and the caller sees
    // action 0xFF.
    Reply reply = std::move(gReplies[port]);
    gReplies.erase(port);
    return reply;
}

Reply CoreClient::call(std::int32_t functionId, const Bytes &arguments)
{
    // The buffer has at least 8 bytes even without arguments, while the length stays exact: 3
    // bytes give capacity 8 and length 3.
    auto capacity = std::int32_t(arguments.size() < 8 ? 8 : arguments.size());
    std::uint8_t *buffer = kvc_buffer_alloc(capacity);
    if (!arguments.empty())
        std::memcpy(buffer, arguments.data(), arguments.size());
    return dispatchRaw(functionId, buffer, capacity, std::int32_t(arguments.size()));
}

std::uint64_t CoreClient::openHandle(std::int32_t functionId, const Bytes &arguments)
{
    Reply reply = call(functionId, arguments);
    EXPECT_EQ(reply.action, 0) << (reply.action == 1 ? reply.text() : "");
    if (reply.action != 0)
        return 0;
    return reply.value<HandleResult>().address;
}

} // namespace kiveta::core::testing

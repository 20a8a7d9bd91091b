// Test access to the core through its C exports: encodes arguments into a library buffer,
// dispatches, and waits for the one reply the test post function receives.
#pragma once

#include "wire/records.h"

#include <cstdint>
#include <optional>

namespace kiveta::core::testing {

struct Reply
{
    std::uint8_t action = 0xFF;
    Bytes payload;

    template<typename T>
    T value() const
    {
        return decodeFromBytes<T>(payload);
    }
    std::string text() const { return value<std::string>(); }
};

// Writes arguments of any wire type in order.
template<typename... Ts>
Bytes arguments(const Ts &...values)
{
    WireWriter writer;
    (encodeValue(writer, values), ...);
    return std::move(writer.bytes());
}

class CoreClient
{
public:
    CoreClient();

    Reply call(std::int32_t functionId, const Bytes &arguments = {});
    // Dispatches a raw buffer (the library takes it) and waits for the reply.
    Reply dispatchRaw(std::int32_t functionId, std::uint8_t *buffer, std::int32_t capacity,
                      std::int32_t length);
    // Calls a function that returns a handle and gives back the address.
    std::uint64_t openHandle(std::int32_t functionId, const Bytes &arguments);
};

} // namespace kiveta::core::testing

// Test access to the core through its C exports: encodes arguments into a library buffer,
// dispatches, and waits for the one reply the test post function receives.
#pragma once

#include "base/core_failure.h"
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
    // The text of a success or panic reply, or of a CoreError, which carries its reason after it.
    std::string text() const { return action == 1 ? coreErrorText() : value<std::string>(); }

private:
    std::string coreErrorText() const
    {
        WireReader reader(payload);
        std::string text = decodeValue<std::string>(reader);
        decodeValue<iface::CoreErrorReason>(reader);
        reader.expectEnd();
        return text;
    }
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

    // The same by the interface's name of the function.
    Reply call(iface::FunctionId function, const Bytes &arguments = {})
    {
        return call(std::int32_t(function), arguments);
    }
    Reply dispatchRaw(iface::FunctionId function, std::uint8_t *buffer, std::int32_t capacity,
                      std::int32_t length)
    {
        return dispatchRaw(std::int32_t(function), buffer, capacity, length);
    }
    std::uint64_t openHandle(iface::FunctionId function, const Bytes &arguments)
    {
        return openHandle(std::int32_t(function), arguments);
    }
};

} // namespace kiveta::core::testing

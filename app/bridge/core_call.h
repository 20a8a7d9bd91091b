#pragma once
// One call into the native core: checks, encoding into a library buffer, dispatch with a
// one-shot reply port, and decoding of the reply by its action byte. Every wrapper goes through
// callNative; its argument and result types are checked against the interface file when it
// compiles, so a wrapper cannot send another order or kind than the library reads.

#include "app/bridge/core_argument_buffer.h"
#include "app/bridge/core_wire_codec.h"
#include "app/bridge/reply_ports.h"

#include <QCoro/QCoroTask>

namespace kiveta {

enum class CoreReplyAction : std::uint8_t { success = 0, error = 1, streamClosed = 2, panic = 3 };

namespace detail {

// Reads the action byte; on a failure reply throws the failure, so the caller reads a result.
void readReplyAction(CoreReplyReader &reader, const QByteArray &reply,
                     core_interface::ErrorKind errorKind, const char *functionName);
void dispatchArguments(const NativeCoreExports &exports, std::int32_t functionId, std::int64_t port,
                       CoreArgumentBuffer &buffer);

template<typename T>
void refuseDisposed(const T &argument)
{
    if constexpr (wire::IsHandleArgument<T>::value) {
        if (!argument.address)
            throw CoreBridgeError(
                QStringLiteral("the %1 handle is disposed").arg(QLatin1String(T::Type::kTypeName)));
    }
}

template<typename T>
void takeCountForLibrary(const T &argument)
{
    if constexpr (wire::IsHandleArgument<T>::value)
        argument.exports.retain(reinterpret_cast<void *>(std::uintptr_t(*argument.address)));
}

} // namespace detail

// Decodes a whole reply of a function with that error kind.
template<typename Result>
Result decodeReply(const QByteArray &reply, core_interface::ErrorKind errorKind,
                   const char *functionName, NativeCore *core = nullptr)
{
    CoreReplyReader reader(reply, core);
    detail::readReplyAction(reader, reply, errorKind, functionName);
    if constexpr (!std::is_void_v<Result>)
        return decodeValue<Result>(reader);
}

template<core_interface::FunctionId Id, typename Result, typename... Args>
QCoro::Task<Result> callNativeOn(NativeCore &core, Args... arguments)
{
    static_assert(wire::signatureIs<Id, Result, Args...>(),
                  "the wrapper's types differ from the interface file's kinds for the function");
    constexpr const core_interface::FunctionInfo &info = wire::functionInfo(Id);
    // Everything that can refuse the call runs before the library allocates anything.
    const NativeCoreExports &exports = core.exports();
    (detail::refuseDisposed(arguments), ...);
    WireSizer sizer;
    (encodeValue(sizer, arguments), ...);

    CoreArgumentBuffer buffer(exports);
    (encodeValue(buffer, arguments), ...);
    ReplyPort port = ReplyPorts::instance().open();
    (detail::takeCountForLibrary(arguments), ...);
    detail::dispatchArguments(exports, info.id, port.number(), buffer);

    const QByteArray reply = co_await port;
    if constexpr (std::is_void_v<Result>)
        decodeReply<void>(reply, info.errorKind, info.name, &core);
    else
        co_return decodeReply<Result>(reply, info.errorKind, info.name, &core);
}

template<core_interface::FunctionId Id, typename Result, typename... Args>
QCoro::Task<Result> callNative(Args... arguments)
{
    return callNativeOn<Id, Result>(NativeCore::instance(), std::move(arguments)...);
}

} // namespace kiveta

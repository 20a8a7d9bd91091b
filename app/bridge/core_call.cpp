/*
 * Turns the failure replies of the native core into typed exceptions and hands finished argument
 * buffers to its dispatcher. The action byte is read first; success leaves the reader at the
 * payload for the caller, and the other actions throw. For an error reply the function's declared
 * error kind, not the reply itself, decides how the remaining bytes are read.
 */
#include "app/bridge/core_call.h"

namespace kiveta {

namespace {

// Reads an int32 index and maps it to a member of E. An index outside the members is a
// CoreWireError naming the type and the index, so an unknown value is not passed on.
template<typename E>
E readMember(CoreReplyReader &reader)
{
    const std::int32_t index = reader.readInt32();
    const auto member = enumFromIndex<E>(index);
    if (!member)
        throw CoreWireError(
            QStringLiteral("%1 has no member %2")
                .arg(QLatin1String(EnumNames<E>::type.data(), qsizetype(EnumNames<E>::type.size())))
                .arg(index));
    return *member;
}

template<typename E>
[[noreturn]] void throwMember(CoreReplyReader &reader)
{
    throw CoreEnumError<E>(readMember<E>(reader));
}

[[noreturn]] void throwCoreError(CoreReplyReader &reader)
{
    // The text precedes the reason on the wire. Two separate statements fix that order, which
    // reads placed among the constructor's arguments would not guarantee.
    QString text = reader.readText();
    const CoreErrorReason reason = readMember<CoreErrorReason>(reader);
    throw CoreError(std::move(text), reason);
}

[[noreturn]] void throwError(CoreReplyReader &reader, const QByteArray &reply,
                             core_interface::ErrorKind errorKind, const char *functionName)
{
    using core_interface::ErrorKind;
    // The cases need no break because the helpers do not return.
    switch (errorKind) {
    case ErrorKind::CoreError:
        throwCoreError(reader);
    case ErrorKind::ArchiveError:
        throwMember<ArchiveError>(reader);
    case ErrorKind::IdentityError:
        throwMember<IdentityError>(reader);
    case ErrorKind::LocalRecordError:
        throwMember<LocalRecordError>(reader);
    case ErrorKind::PasswordKeyError:
        throwMember<PasswordKeyError>(reader);
    case ErrorKind::None:
        break;
    }
    throw CoreBridgeError(QStringLiteral("an error reply for %1, which has no error kind: %2")
                              .arg(QLatin1String(functionName), quotedReply(reply)));
}

} // namespace

namespace detail {

void readReplyAction(CoreReplyReader &reader, const QByteArray &reply,
                     core_interface::ErrorKind errorKind, const char *functionName)
{
    const std::uint8_t action = reader.readByte();
    switch (CoreReplyAction(action)) {
    case CoreReplyAction::success:
        return;
    case CoreReplyAction::error:
        throwError(reader, reply, errorKind, functionName);
    case CoreReplyAction::streamClosed:
        throw CoreStreamClosed();
    case CoreReplyAction::panic:
        throw CorePanic(reader.readText());
    }
    // Reached by a byte that names no action, such as 7, since converting it to the enumeration
    // does not check it.
    throw CoreBridgeError(QStringLiteral("a reply for %1 with the unsupported action %2")
                              .arg(QLatin1String(functionName))
                              .arg(action));
}

void dispatchArguments(const NativeCoreExports &exports, std::int32_t functionId, std::int64_t port,
                       CoreArgumentBuffer &buffer)
{
    // The buffer gives up its pointer before the dispatch, because the library owns the memory
    // from that call on.
    const FinishedArguments arguments = buffer.finish();
    exports.dispatch(functionId, port, arguments.data, arguments.capacity, arguments.length);
}

} // namespace detail

} // namespace kiveta

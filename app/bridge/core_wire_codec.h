#pragma once
// The wire codec: one encoder and one decoder for every value kind, and the check, made while
// compiling, that a wrapper's C++ types are the kinds the interface file names for its function.
//
// Kinds and their C++ types: int32 std::int32_t, uint32 std::uint32_t, int64 std::int64_t,
// uint64 std::uint64_t, bool, bytes QByteArray, text QString, list<T> QList<T>, optional<T>
// std::optional<T>, records (WireRecord), handles (HandleArgument as argument, the handle type as
// result), nothing void.

#include "app/bridge/core_errors.h"
#include "app/bridge/core_records.h"
#include "app/bridge/core_reply_reader.h"
#include "app/bridge/native_core.h"
#include "app/bridge/native_handle.h"

#include "kiveta_core_interface.h"

#include <concepts>
#include <string_view>
#include <type_traits>

namespace kiveta {

namespace wire {

template<typename T>
struct IsList : std::false_type
{
};
template<typename E>
struct IsList<QList<E>> : std::true_type
{
};

template<typename T>
struct IsOptional : std::false_type
{
};
template<typename E>
struct IsOptional<std::optional<E>> : std::true_type
{
};

template<typename T>
struct IsHandleArgument : std::false_type
{
};
template<typename H>
struct IsHandleArgument<HandleArgument<H>> : std::true_type
{
};

template<typename T>
concept Record = requires
{
    WireRecord<T>::fields;
};

template<typename T>
concept Handle = requires(const T &handle)
{
    {
        T::kTypeName
        } -> std::convertible_to<std::string_view>;
    {
        handle.native()
        } -> std::same_as<const NativeHandle &>;
};

// The position of a handle type among the interface's handle types (and their count exports).
consteval std::size_t handleTypeIndex(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(core_interface::kHandleTypes); ++i) {
        if (std::string_view(core_interface::kHandleTypes[i].name) == name)
            return i;
    }
    throw "not a handle type of the interface";
}

template<typename T>
constexpr bool kindIs(std::string_view kind)
{
    const auto wrapped = [kind](std::string_view open) {
        return kind.starts_with(open) && kind.ends_with('>');
    };
    const auto inner = [kind](std::string_view open) {
        return kind.substr(open.size(), kind.size() - open.size() - 1);
    };
    if constexpr (std::is_void_v<T>)
        return kind == "nothing";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return kind == "int32";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return kind == "uint32";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return kind == "int64";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return kind == "uint64";
    else if constexpr (std::is_same_v<T, bool>)
        return kind == "bool";
    else if constexpr (std::is_same_v<T, QByteArray>)
        return kind == "bytes";
    else if constexpr (std::is_same_v<T, QString>)
        return kind == "text";
    else if constexpr (IsList<T>::value)
        return wrapped("list<") && kindIs<typename T::value_type>(inner("list<"));
    else if constexpr (IsOptional<T>::value)
        return wrapped("optional<") && kindIs<typename T::value_type>(inner("optional<"));
    else if constexpr (Record<T>)
        return kind == WireRecord<T>::name;
    else if constexpr (IsHandleArgument<T>::value)
        return kind.starts_with("handle ") && kind.substr(7) == T::Type::kTypeName;
    else if constexpr (Handle<T>)
        return kind.starts_with("handle ") && kind.substr(7) == T::kTypeName;
    else
        return false;
}

// Takes the next "; "-separated kind off the list and checks it against T.
template<typename T>
constexpr bool nextKindIs(std::string_view &list)
{
    if (list.empty())
        return false;
    const std::size_t end = list.find("; ");
    const std::string_view kind = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 2);
    return kindIs<T>(kind);
}

// constexpr rather than consteval: clang 14 refuses an immediate call on a template parameter
// inside a coroutine; callers bind the result to a constexpr value, so it still never runs late.
constexpr const core_interface::FunctionInfo &functionInfo(core_interface::FunctionId id)
{
    for (const auto &info : core_interface::kFunctions) {
        if (info.id == std::int32_t(id))
            return info;
    }
    throw "not a function of the interface";
}

// As a constant, for function templates: clang 14 refuses the immediate call there.
template<typename T>
inline constexpr std::size_t kHandleTypeIndex = handleTypeIndex(T::kTypeName);

template<core_interface::FunctionId Id, typename Result, typename... Args>
consteval bool signatureIs()
{
    std::string_view arguments = functionInfo(Id).arguments;
    const bool each = (nextKindIs<Args>(arguments) && ... && true);
    return each && arguments.empty() && kindIs<Result>(functionInfo(Id).result);
}

} // namespace wire

// Works for both writers: WireSizer, which checks sizes first, and CoreArgumentBuffer.
template<typename Writer, typename T>
void encodeValue(Writer &writer, const T &value)
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        writer.writeInt32(value);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        writer.writeUint32(value);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        writer.writeInt64(value);
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        writer.writeUint64(value);
    else if constexpr (std::is_same_v<T, bool>)
        writer.writeBool(value);
    else if constexpr (std::is_same_v<T, QByteArray>)
        writer.writeBytes(value);
    else if constexpr (std::is_same_v<T, QString>)
        writer.writeText(value);
    else if constexpr (wire::IsList<T>::value) {
        writer.writeCount(value.size());
        for (const auto &element : value)
            encodeValue(writer, element);
    } else if constexpr (wire::IsOptional<T>::value) {
        writer.writeBool(value.has_value());
        if (value)
            encodeValue(writer, *value);
    } else if constexpr (wire::Record<T>) {
        std::apply([&](auto... fields) { (encodeValue(writer, value.*fields), ...); },
                   WireRecord<T>::fields);
    } else if constexpr (wire::IsHandleArgument<T>::value) {
        // Callers refuse disposed handles before anything is written.
        writer.writeUint64(value.address.value_or(0));
    } else {
        static_assert(!sizeof(T), "not a wire kind");
    }
}

template<typename T>
T decodeValue(CoreReplyReader &reader)
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return reader.readInt32();
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return reader.readUint32();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return reader.readInt64();
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return reader.readUint64();
    else if constexpr (std::is_same_v<T, bool>)
        return reader.readBool();
    else if constexpr (std::is_same_v<T, QByteArray>)
        return reader.readBytes();
    else if constexpr (std::is_same_v<T, QString>)
        return reader.readText();
    else if constexpr (wire::IsList<T>::value) {
        const std::int32_t count = reader.readCount();
        T list;
        list.reserve(count);
        for (std::int32_t i = 0; i < count; ++i)
            list.append(decodeValue<typename T::value_type>(reader));
        return list;
    } else if constexpr (wire::IsOptional<T>::value) {
        if (!reader.readBool())
            return std::nullopt;
        return decodeValue<typename T::value_type>(reader);
    } else if constexpr (wire::Record<T>) {
        T record;
        std::apply(
            [&](auto... fields) {
                ((record.*fields =
                      decodeValue<std::remove_cvref_t<decltype(record.*fields)>>(reader)),
                 ...);
            },
            WireRecord<T>::fields);
        return record;
    } else if constexpr (wire::Handle<T>) {
        const std::uint64_t address = reader.readUint64();
        if (address == 0)
            throw CoreWireError(
                QStringLiteral("a %1 handle without an address").arg(QLatin1String(T::kTypeName)));
        // Owns the count the reply hands over from here, so a short reply still returns it.
        NativeHandle native(address, reader.core().handleExports(wire::kHandleTypeIndex<T>));
        native.setNativeSize(reader.readInt32());
        return T(std::move(native));
    } else {
        static_assert(!sizeof(T), "not a wire kind");
    }
}

} // namespace kiveta

// One generic serialiser for every wire value: fixed-width numbers, bool, text (std::string),
// bytes, lists, optionals, error enumerations and records. A record declares its fields once,
// in wire order, as a static fields() tuple of member pointers.
#pragma once

#include "wire/wire_error.h"
#include "wire/wire_reader.h"
#include "wire/wire_writer.h"

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kiveta::core {

// Asks only that T::fields() can be called. The codec tests it last, after the built-in forms have
// been ruled out.
template<typename T>
concept WireRecord = requires
{
    T::fields();
};

// An error enumeration declares its member count through this trait.
template<typename E>
struct WireEnumeration
{
    // A specialisation must set this to true and also supply kCount, which decodeValue() uses as
    // the upper limit.
    static constexpr bool kIsEnumeration = false;
};

template<typename T>
struct IsVector : std::false_type
{
};
// Bytes is a vector as well and matches here, so the codec has to test for Bytes first; otherwise
// a payload would be handled element by element, and a single byte has no wire form.
template<typename T>
struct IsVector<std::vector<T>> : std::true_type
{
};
template<typename T>
struct IsOptional : std::false_type
{
};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

// Picks the wire form at compile time from the exact type, with no conversion between number
// types. Where std::int64_t is long, for example, a long long matches no branch and stops at the
// static_assert. A new form needs a matching branch in decodeValue().
template<typename T>
void encodeValue(WireWriter &writer, const T &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        writer.writeBool(value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        writer.writeInt32(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        writer.writeUint32(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        writer.writeInt64(value);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        writer.writeUint64(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.writeText(value);
    } else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, ByteView>) {
        writer.writeBytes(value);
    } else if constexpr (WireEnumeration<T>::kIsEnumeration) {
        writer.writeInt32(static_cast<std::int32_t>(value));
    } else if constexpr (IsVector<T>::value) {
        // The count goes first because the elements have no end mark; an empty list is just the
        // count.
        writer.writeLength(value.size());
        for (const auto &element : value)
            encodeValue(writer, element);
    } else if constexpr (IsOptional<T>::value) {
        // An empty optional writes only the false flag, with nothing in place of the value.
        writer.writeBool(value.has_value());
        if (value)
            encodeValue(writer, *value);
    } else {
        static_assert(WireRecord<T>, "no wire form for this type");
        // The comma fold runs left to right, so the tuple's order is the byte order: a
        // HandleResult writes its 64-bit address, then its 32-bit size. A field that is itself a
        // record, list or optional recurses.
        std::apply([&](auto... field) { (encodeValue(writer, value.*field), ...); }, T::fields());
    }
}

// Mirrors encodeValue() branch for branch, since the bytes do not say what type they hold. Bad
// input throws WireError, so no half-filled value is returned.
template<typename T>
T decodeValue(WireReader &reader)
{
    if constexpr (std::is_same_v<T, bool>) {
        return reader.readBool();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return reader.readInt32();
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return reader.readUint32();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return reader.readInt64();
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return reader.readUint64();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return reader.readText();
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return reader.readBytes();
    } else if constexpr (std::is_same_v<T, ByteView>) {
        // The view owns nothing, so the decoded value must not outlive the buffer it points into.
        return reader.readBytesView();
    } else if constexpr (WireEnumeration<T>::kIsEnumeration) {
        std::int32_t index = reader.readInt32();
        // With a kCount of 3, indexes 0 to 2 pass while 3 and -1 throw. Without the test, the cast
        // could produce a value that names no member.
        if (index < 0 || index >= WireEnumeration<T>::kCount)
            throw WireError("enumeration index out of range");
        return static_cast<T>(index);
    } else if constexpr (IsVector<T>::value) {
        // A count of 1000 with 12 bytes left is refused below. A negative count would be too, as
        // it becomes a huge number when cast to std::size_t.
        std::int32_t count = reader.readLength();
        // Every element takes at least one byte, so a count beyond the rest is refused before
        // anything is reserved.
        if (std::size_t(count) > reader.remaining())
            throw WireError("read past the end of the buffer");
        T list;
        list.reserve(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i)
            list.push_back(decodeValue<typename T::value_type>(reader));
        return list;
    } else if constexpr (IsOptional<T>::value) {
        if (!reader.readBool())
            return std::nullopt;
        return decodeValue<typename T::value_type>(reader);
    } else {
        static_assert(WireRecord<T>, "no wire form for this type");
        // Starts every member at its default, which is what a member not listed in fields() keeps.
        T record{};
        // The comma fold decodes the fields in declaration order.
        std::apply(
            [&](auto... field) {
                ((record.*field =
                      decodeValue<std::remove_cvref_t<decltype(record.*field)>>(reader)),
                 ...);
            },
            T::fields());
        return record;
    }
}

// Gives the bare encoding with no type or version mark, so the reader must ask decodeFromBytes()
// for the same T.
template<typename T>
Bytes encodeToBytes(const T &value)
{
    WireWriter writer;
    encodeValue(writer, value);
    return std::move(writer.bytes());
}

// Decodes a whole buffer: bytes after the value are refused.
template<typename T>
T decodeFromBytes(ByteView bytes)
{
    WireReader reader(bytes);
    T value = decodeValue<T>(reader);
    // Can only run once the value is read. Without it, bytes from a longer layout could pass as a
    // shorter record with the tail silently dropped.
    reader.expectEnd();
    return value;
}

} // namespace kiveta::core

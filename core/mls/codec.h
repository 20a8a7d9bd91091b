// TLS presentation-language codec of RFC 9420 §2.1: big-endian integers, vectors with a
// variable-length size prefix, optional values. A struct declares its wire layout once with
// KIVETA_MLS_FIELDS; tagged unions supply encodeValue/decodeValue found by argument lookup.
#pragma once

#include "bytes.h"
#include "errors.h"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

// The order of the arguments is the order on the wire, so moving one changes the format. The
// non-const overload ties mutable references through which decode() fills the struct; the const
// one serves encode().
#define KIVETA_MLS_FIELDS(...)                                                                     \
    auto fields()                                                                                  \
    {                                                                                              \
        return std::tie(__VA_ARGS__);                                                              \
    }                                                                                              \
    auto fields() const                                                                            \
    {                                                                                              \
        return std::tie(__VA_ARGS__);                                                              \
    }

namespace kiveta::mls {

class Writer
{
public:
    void uint(std::uint64_t value, int width);
    void varint(std::uint64_t value);
    void raw(const std::uint8_t *data, std::size_t size)
    {
        m_out.insert(m_out.end(), data, data + size);
    }
    void raw(const Bytes &data) { raw(data.data(), data.size()); }
    std::size_t size() const { return m_out.size(); }
    // Inserts the vector length header in front of everything written since `start`.
    void closeVector(std::size_t start);
    // Moves the buffer out, so it is the last call on a writer.
    Bytes take() { return std::move(m_out); }

private:
    Bytes m_out;
};

// Borrows its bytes: the buffer must outlive the reader, its sub-readers and the pointers that
// take() returns. m_pos never passes m_size, which the subtraction in take() relies on.
class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {}
    explicit Reader(const Bytes &bytes)
        : Reader(bytes.data(), bytes.size())
    {}
    std::uint64_t uint(int width);
    std::uint64_t varint();
    const std::uint8_t *take(std::size_t size);
    // Takes the bytes from this reader at once and hands back one that ends with them, so a nested
    // read cannot run into what follows.
    Reader sub(std::size_t size) { return Reader(take(size), size); }
    bool empty() const { return m_pos == m_size; }
    void expectEnd() const;

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

template<class T>
struct IsVector : std::false_type
{
};
template<class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type
{
};
template<class T>
struct IsOptional : std::false_type
{
};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type
{
};
// Matches byte arrays only. Their size is part of the type, so they travel without a length
// header.
template<class T>
struct IsArray : std::false_type
{
};
template<std::size_t N>
struct IsArray<std::array<std::uint8_t, N>> : std::true_type
{
};

template<class T>
concept HasFields = requires(T &t)
{
    t.fields();
};

template<class T>
void encode(Writer &w, const T &value);
template<class T>
void decode(Reader &r, T &value);

template<class T>
void encode(Writer &w, const T &value)
{
    if constexpr (std::is_integral_v<T>) {
        // The width comes from the C++ type: a std::uint32_t field takes four bytes, and changing
        // its type changes the wire format.
        w.uint(value, sizeof(T));
    } else if constexpr (std::is_enum_v<T>) {
        w.uint(static_cast<std::underlying_type_t<T>>(value), sizeof(T));
    } else if constexpr (std::is_same_v<T, Bytes>) {
        // Bytes has its own branch ahead of the general vector one and is copied in one piece
        // instead of element by element.
        w.varint(value.size());
        w.raw(value);
    } else if constexpr (IsArray<T>::value) {
        w.raw(value.data(), value.size());
    } else if constexpr (IsVector<T>::value) {
        // The header counts bytes, not elements: three std::uint16_t values give a length of 6.
        // Nested vectors work because each closes its own range from its own start.
        const auto start = w.size();
        for (const auto &element : value)
            encode(w, element);
        w.closeVector(start);
    } else if constexpr (IsOptional<T>::value) {
        w.uint(value ? 1 : 0, 1);
        if (value)
            encode(w, *value);
    } else if constexpr (HasFields<T>) {
        // A fold over the comma operator runs left to right, which keeps the fields in their
        // declared order.
        std::apply([&](const auto &...field) { (encode(w, field), ...); }, value.fields());
    } else {
        encodeValue(w, value);
    }
}

template<class T>
void decode(Reader &r, T &value)
{
    if constexpr (std::is_integral_v<T>) {
        value = static_cast<T>(r.uint(sizeof(T)));
    } else if constexpr (std::is_enum_v<T>) {
        value = static_cast<T>(r.uint(sizeof(T)));
        // An enum that is decoded needs a knownValue() overload; a number it does not accept stops
        // the decoding here.
        if (!knownValue(value))
            throw DecodeError("unknown enum value");
    } else if constexpr (std::is_same_v<T, Bytes>) {
        const auto size = r.varint();
        const auto *data = r.take(size);
        // Copies the bytes, so the decoded value does not depend on the input buffer.
        value.assign(data, data + size);
    } else if constexpr (IsArray<T>::value) {
        const auto *data = r.take(value.size());
        std::copy(data, data + value.size(), value.begin());
    } else if constexpr (IsVector<T>::value) {
        // The vector is read through its own bounded reader, so an element that would cross the
        // vector's end throws "truncated data". An empty vector has length 0 and skips the loop.
        auto inner = r.sub(r.varint());
        value.clear();
        while (!inner.empty()) {
            value.emplace_back();
            decode(inner, value.back());
        }
    } else if constexpr (IsOptional<T>::value) {
        const auto present = r.uint(1);
        // Only 0 and 1 are accepted, so that presence has a single encoding, as lengths do.
        if (present > 1)
            throw DecodeError("bad optional flag");
        if (present) {
            value.emplace();
            decode(r, *value);
        } else {
            // Clears a value the target may have held before.
            value.reset();
        }
    } else if constexpr (HasFields<T>) {
        std::apply([&](auto &...field) { (decode(r, field), ...); }, value.fields());
    } else {
        decodeValue(r, value);
    }
}

template<class T>
Bytes serialize(const T &value)
{
    Writer w;
    encode(w, value);
    return w.take();
}

// Decodes exactly one value; trailing bytes are an error.
template<class T>
T deserialize(const Bytes &bytes)
{
    Reader r(bytes);
    // Value-initialised, so T must be default constructible. If decoding throws, the half-filled
    // value is discarded and the caller gets nothing.
    T value{};
    decode(r, value);
    r.expectEnd();
    return value;
}

} // namespace kiveta::mls

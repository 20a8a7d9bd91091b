// Reads wire values from a byte view; every read is bounds-checked and throws WireError.
#pragma once

#include "wire/bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiveta::core {

class WireReader
{
public:
    explicit WireReader(ByteView data)
        : m_data(data)
    {}

    std::int32_t readInt32();
    std::uint32_t readUint32();
    std::int64_t readInt64();
    std::uint64_t readUint64();
    bool readBool();
    // A length or count: an int32 that must not be negative.
    std::int32_t readLength();
    // The bytes stay in the reader's buffer.
    ByteView readBytesView();
    Bytes readBytes();
    std::string readText();
    std::size_t remaining() const { return m_data.size() - m_position; }
    void expectEnd() const;

private:
    ByteView take(std::size_t count);

    ByteView m_data;
    std::size_t m_position = 0;
};

// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool isValidUtf8(ByteView text);

} // namespace kiveta::core

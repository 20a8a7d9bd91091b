// Appends wire values to an owned byte buffer.
#pragma once

#include "wire/bytes.h"

#include <cstdint>
#include <string_view>

namespace kiveta::core {

class WireWriter
{
public:
    void writeInt32(std::int32_t value) { writeLittleEndian(std::uint32_t(value), 4); }
    void writeUint32(std::uint32_t value) { writeLittleEndian(value, 4); }
    void writeInt64(std::int64_t value) { writeLittleEndian(std::uint64_t(value), 8); }
    void writeUint64(std::uint64_t value) { writeLittleEndian(value, 8); }
    void writeBool(bool value) { m_bytes.push_back(value ? 1 : 0); }
    void writeByte(std::uint8_t value) { m_bytes.push_back(value); }
    void writeLength(std::size_t length);
    void writeBytes(ByteView bytes);
    void writeText(std::string_view text);
    // Writes the length of `size` bytes and returns where their contents go, so a producer can
    // fill them in place; the pointer is valid until the next write.
    std::uint8_t *writeBytesInPlace(std::size_t size);
    const Bytes &bytes() const { return m_bytes; }
    Bytes &bytes() { return m_bytes; }

private:
    void writeLittleEndian(std::uint64_t value, int size);

    Bytes m_bytes;
};

} // namespace kiveta::core

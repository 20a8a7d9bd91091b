/*
 * Builds the wire form by appending to one growing buffer, integers lowest byte first. Text and
 * byte strings share one path that writes a checked length, reserves the space and copies the
 * contents in.
 */
#include "wire/wire_writer.h"

#include "wire/wire_error.h"

#include <cstring>
#include <limits>

namespace kiveta::core {

void WireWriter::writeLittleEndian(std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        m_bytes.push_back(std::uint8_t(value >> (8 * i)));
}

void WireWriter::writeLength(std::size_t length)
{
    // Readers take the length as a signed int32, so anything larger would come back negative.
    if (length > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw WireError("value too long for the wire");
    writeInt32(std::int32_t(length));
}

void WireWriter::writeBytes(ByteView bytes)
{
    std::uint8_t *target = writeBytesInPlace(bytes.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
        std::memcpy(target, bytes.data(), bytes.size());
}

void WireWriter::writeText(std::string_view text)
{
    writeBytes(ByteView(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

std::uint8_t *WireWriter::writeBytesInPlace(std::size_t size)
{
    writeLength(size);
    std::size_t start = m_bytes.size();
    m_bytes.resize(start + size);
    // Taken after the resize, which may move the buffer.
    return m_bytes.data() + start;
}

} // namespace kiveta::core

/*
 * Decodes primitive wire values by moving a position forward through a borrowed byte view. The
 * reads all go through take, which holds the single bounds check, and the typed readers then
 * assemble integers or interpret the bytes. Variable-sized values read a length first, and text
 * must also pass the UTF-8 check before a string is built.
 */
#include "wire/wire_reader.h"

#include "wire/wire_error.h"

#include <cstring>

namespace kiveta::core {

namespace {

template<typename T>
T readLittleEndian(ByteView bytes)
{
    // Gathering in an unsigned 64-bit value keeps the shifts well defined and the result
    // independent of host byte order: fe ff ff ff becomes 0xFFFFFFFE, which the cast turns into -2
    // for int32.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t(bytes[i]) << (8 * i);
    return static_cast<T>(value);
}

} // namespace

ByteView WireReader::take(std::size_t count)
{
    // Comparing with what remains, not adding count to the position, avoids overflow for huge
    // counts. A refused read leaves the position where it was.
    if (count > remaining())
        throw WireError("read past the end of the buffer");
    ByteView part = m_data.subspan(m_position, count);
    m_position += count;
    return part;
}

std::int32_t WireReader::readInt32()
{
    return readLittleEndian<std::int32_t>(take(4));
}

std::uint32_t WireReader::readUint32()
{
    return readLittleEndian<std::uint32_t>(take(4));
}

std::int64_t WireReader::readInt64()
{
    return readLittleEndian<std::int64_t>(take(8));
}

std::uint64_t WireReader::readUint64()
{
    return readLittleEndian<std::uint64_t>(take(8));
}

bool WireReader::readBool()
{
    return take(1)[0] != 0;
}

std::int32_t WireReader::readLength()
{
    std::int32_t length = readInt32();
    // Must come before any cast to size_t, where -1 would become an enormous count.
    if (length < 0)
        throw WireError("negative length");
    return length;
}

ByteView WireReader::readBytesView()
{
    return take(std::size_t(readLength()));
}

// Copies the bytes, so the result may outlive the buffer that was read.
Bytes WireReader::readBytes()
{
    ByteView view = readBytesView();
    return Bytes(view.begin(), view.end());
}

std::string WireReader::readText()
{
    ByteView view = readBytesView();
    if (!isValidUtf8(view))
        throw WireError("text is not valid UTF-8");
    return std::string(reinterpret_cast<const char *>(view.data()), view.size());
}

void WireReader::expectEnd() const
{
    if (remaining() != 0)
        throw WireError("unexpected bytes after the last value");
}

bool isValidUtf8(ByteView text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint8_t lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t value;
        std::uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, value = lead & 0x07, minimum = 0x10000;
        } else {
            // Reached by a stray continuation byte such as 0x80 and by leads from 0xF8 up.
            return false;
        }
        // The remainder counts the lead byte too, so it must exceed extra: a lone d0 needs one
        // more byte but has 1 left in total, and is refused before the loop could read past the
        // end.
        if (extra >= text.size() - i)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            std::uint8_t next = text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: c0 af yields 0x2F, below 0x80. Likewise ed a0 80
        // yields 0xD800, a surrogate.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace kiveta::core

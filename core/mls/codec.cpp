/*
 * Writes and reads the big-endian integers and size-prefixed lengths on which the templates in the
 * header build. Writing appends to one buffer; reading moves a position forward through borrowed
 * bytes, and take() is where that position advances, after its bounds check.
 */
#include "codec.h"

namespace kiveta::mls {

namespace {
constexpr std::uint64_t kMaxVarint = (1u << 30) - 1;

int varintSize(std::uint64_t value)
{
    return value < 64 ? 1 : value < 16384 ? 2 : 4;
}
} // namespace

void Writer::uint(std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        m_out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Writer::varint(std::uint64_t value)
{
    if (value > kMaxVarint)
        throw MlsError("vector too long to encode");
    const int size = varintSize(value);
    // The size code goes into the two top bits: 300 needs two bytes and is written as 0x4000 |
    // 0x012c, the bytes 41 2c.
    const std::uint64_t prefix = size == 1 ? 0 : size == 2 ? 0x4000 : 0x80000000;
    uint(value | prefix, size);
}

void Writer::closeVector(std::size_t start)
{
    const auto length = m_out.size() - start;
    Writer header;
    header.varint(length);
    // The length is known only once the elements are written, so they shift up by the header's 1,
    // 2 or 4 bytes.
    m_out.insert(m_out.begin() + static_cast<std::ptrdiff_t>(start), header.m_out.begin(),
                 header.m_out.end());
}

std::uint64_t Reader::uint(int width)
{
    const auto *data = take(static_cast<std::size_t>(width));
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | data[i];
    return value;
}

// RFC 9420 §2.1.2: the two top bits give the size; 0b11 is invalid, and a value must use the
// shortest form so that each value has exactly one encoding.
std::uint64_t Reader::varint()
{
    if (empty())
        throw DecodeError("truncated length");
    const int prefix = m_data[m_pos] >> 6;
    if (prefix == 3)
        throw DecodeError("invalid length prefix");
    const int size = 1 << prefix;
    // The mask drops the prefix bits: 0x4001 leaves 1, which fits one byte and so fails the check
    // below.
    const auto value = uint(size) & ((std::uint64_t{1} << (8 * size - 2)) - 1);
    if (varintSize(value) != size)
        throw DecodeError("length not minimally encoded");
    return value;
}

const std::uint8_t *Reader::take(std::size_t size)
{
    // Compared with what is left, since m_pos + size could wrap.
    if (size > m_size - m_pos)
        throw DecodeError("truncated data");
    const auto *data = m_data + m_pos;
    m_pos += size;
    return data;
}

void Reader::expectEnd() const
{
    if (!empty())
        throw DecodeError("trailing bytes");
}

} // namespace kiveta::mls

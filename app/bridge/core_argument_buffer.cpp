/*
 * Encodes the arguments of one native call as little-endian bytes in memory from the library's
 * allocator. The arguments are walked twice through write methods of the same names: WireSizer
 * first adds up their sizes and throws if the total passes the int32 limit, then
 * CoreArgumentBuffer writes them. The buffer relies on that first walk and does not check its
 * narrowing conversions again. At the end, finish gives the memory away and leaves the buffer
 * empty.
 */
#include "app/bridge/core_argument_buffer.h"

#include "app/bridge/core_errors.h"
#include "app/bridge/native_core.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace kiveta {

namespace {

constexpr std::int64_t kWireLimit = std::numeric_limits<std::int32_t>::max();

void refuseTooLarge()
{
    throw CoreBridgeError(QStringLiteral("the arguments do not fit the native call's 2 GiB limit"));
}

} // namespace

CoreArgumentBuffer::CoreArgumentBuffer(const NativeCoreExports &exports)
    : m_exports(exports)
    , m_data(exports.bufferAlloc(kInitialCapacity))
    , m_capacity(kInitialCapacity)
{
    if (!m_data)
        throw std::bad_alloc();
}

void CoreArgumentBuffer::writeInt32(std::int32_t value)
{
    const auto little = qToLittleEndian(value);
    writeFixed(&little, 4);
}

void CoreArgumentBuffer::writeUint32(std::uint32_t value)
{
    const auto little = qToLittleEndian(value);
    writeFixed(&little, 4);
}

void CoreArgumentBuffer::writeInt64(std::int64_t value)
{
    const auto little = qToLittleEndian(value);
    writeFixed(&little, 8);
}

void CoreArgumentBuffer::writeUint64(std::uint64_t value)
{
    const auto little = qToLittleEndian(value);
    writeFixed(&little, 8);
}

// A bool takes one byte, so a buffer of 8 bytes holding 7 still accepts one without growing.
void CoreArgumentBuffer::writeBool(bool value)
{
    // A single byte only needs room when the buffer is exactly full.
    if (m_length == m_capacity)
        resize(2 * std::int64_t(m_capacity));
    m_data[m_length++] = value ? 1 : 0;
}

void CoreArgumentBuffer::writeBytes(QByteArrayView bytes)
{
    writeCount(bytes.size());
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    // The count of 0 has already been written.
    if (bytes.isEmpty())
        return;
    reserve(bytes.size());
    std::memcpy(m_data + m_length, bytes.data(), std::size_t(bytes.size()));
    m_length += std::int32_t(bytes.size());
}

void CoreArgumentBuffer::writeText(const QString &text)
{
    writeBytes(text.toUtf8());
}

void CoreArgumentBuffer::writeCount(qsizetype count)
{
    writeInt32(std::int32_t(count));
}

FinishedArguments CoreArgumentBuffer::finish()
{
    if (m_finished)
        throw NativeStateError("an argument buffer must not be finished twice");
    m_finished = true;
    FinishedArguments finished{m_data, m_capacity, m_length};
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
    return finished;
}

void CoreArgumentBuffer::writeFixed(const void *bytes, std::int32_t size)
{
    reserve(size);
    std::memcpy(m_data + m_length, bytes, std::size_t(size));
    m_length += size;
}

void CoreArgumentBuffer::reserve(std::int64_t size)
{
    const std::int64_t end = std::int64_t(m_length) + size;
    // Reaching the capacity exactly also grows the buffer: the first 8-byte integer ends at 8 of 8
    // and resizes to 16. Data larger than the doubled size gets just what it needs, so 100 bytes
    // at position 4 of 8 resize to 104.
    if (end >= m_capacity)
        resize(std::max(2 * std::int64_t(m_capacity), end));
}

void CoreArgumentBuffer::resize(std::int64_t capacity)
{
    // WireSizer has checked that the data fits; only the doubling may overshoot the limit.
    const auto next = std::int32_t(std::min(capacity, kWireLimit));
    std::uint8_t *moved = m_exports.bufferResize(m_data, m_capacity, next);
    if (!moved)
        throw std::bad_alloc();
    m_data = moved;
    m_capacity = next;
}

void WireSizer::writeBytes(QByteArrayView bytes)
{
    writeCount(bytes.size());
    add(bytes.size());
}

void WireSizer::writeText(const QString &text)
{
    const std::int64_t largest = 3 * std::int64_t(text.size());
    // Clamped to one past the limit, which is enough for writeCount to refuse the text before its
    // size is added.
    writeCount(qsizetype(std::min(largest, kWireLimit + 1)));
    add(largest);
}

void WireSizer::writeCount(qsizetype count)
{
    if (count > kWireLimit)
        refuseTooLarge();
    add(4);
}

void WireSizer::add(std::int64_t size)
{
    m_total += size;
    if (m_total > kWireLimit)
        refuseTooLarge();
}

} // namespace kiveta

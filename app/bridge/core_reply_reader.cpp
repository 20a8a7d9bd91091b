/*
 * Walks a cursor through one reply and turns little-endian, length-prefixed bytes into C++ values.
 * The reads all go through take, which checks the bounds and moves the cursor, so values must be
 * read in the order they were written. Lengths and counts are checked before they are used.
 */
#include "app/bridge/core_reply_reader.h"

#include "app/bridge/core_errors.h"
#include "app/bridge/native_core.h"

#include <QStringDecoder>
#include <QtEndian>

namespace kiveta {

CoreReplyReader::CoreReplyReader(QByteArray reply, NativeCore *core)
    : m_reply(std::move(reply))
    , m_core(core)
{}

std::uint8_t CoreReplyReader::readByte()
{
    return std::uint8_t(*take(1));
}

std::int32_t CoreReplyReader::readInt32()
{
    // qFromLittleEndian accepts unaligned addresses, which matters because a value may follow a
    // text of odd length.
    return qFromLittleEndian<std::int32_t>(take(4));
}

std::uint32_t CoreReplyReader::readUint32()
{
    return qFromLittleEndian<std::uint32_t>(take(4));
}

std::int64_t CoreReplyReader::readInt64()
{
    return qFromLittleEndian<std::int64_t>(take(8));
}

std::uint64_t CoreReplyReader::readUint64()
{
    return qFromLittleEndian<std::uint64_t>(take(8));
}

bool CoreReplyReader::readBool()
{
    return readByte() != 0;
}

QByteArray CoreReplyReader::readBytes()
{
    const std::int32_t length = readInt32();
    // take checks only the upper bound; a negative size would pass it and move the cursor
    // backwards.
    if (length < 0)
        throw CoreWireError(QStringLiteral("negative length %1 in a reply").arg(length));
    const char *bytes = take(length);
    // Copies the bytes, so the result outlives the reader.
    return QByteArray(bytes, length);
}

QString CoreReplyReader::readText()
{
    const QByteArray bytes = readBytes();
    // Keeps a leading byte order mark as a character: the text is data, not a stream.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs when the result is assigned to a QString, so hasError means something
    // only after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw CoreWireError(QStringLiteral("a reply text is not valid UTF-8"));
    return text;
}

std::int32_t CoreReplyReader::readCount()
{
    const std::int32_t count = readInt32();
    // Callers reserve space by this count, so it is bounded first.
    if (count < 0 || count > remaining())
        throw CoreWireError(
            QStringLiteral("list count %1 does not fit the %2 bytes left in the reply")
                .arg(count)
                .arg(remaining()));
    return count;
}

NativeCore &CoreReplyReader::core() const
{
    if (!m_core)
        throw NativeStateError("a reply holding a handle was read without its native core");
    return *m_core;
}

const char *CoreReplyReader::take(qsizetype size)
{
    if (size > remaining())
        throw CoreWireError(QStringLiteral("a read of %1 bytes at %2 runs past the %3-byte reply")
                                .arg(size)
                                .arg(m_position)
                                .arg(m_reply.size()));
    // The pointer leads into m_reply and is valid only while the reader keeps that buffer.
    const char *at = m_reply.constData() + m_position;
    m_position += size;
    return at;
}

} // namespace kiveta

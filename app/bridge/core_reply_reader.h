#pragma once
// Reads a reply of the native core. Every read is checked against the end of the reply and
// fails with CoreWireError instead of returning part of a value.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kiveta {

class NativeCore;

class CoreReplyReader
{
public:
    // The core is needed only to take over handles that a reply hands out.
    explicit CoreReplyReader(QByteArray reply, NativeCore *core = nullptr);

    std::uint8_t readByte();
    std::int32_t readInt32();
    std::uint32_t readUint32();
    std::int64_t readInt64();
    std::uint64_t readUint64();
    bool readBool();
    QByteArray readBytes();
    // Strict UTF-8: malformed sequences, surrogates and overlong forms are refused.
    QString readText();
    // A list's element count; never negative and never more than the bytes left, since every
    // element takes at least one byte.
    std::int32_t readCount();

    qsizetype remaining() const { return m_reply.size() - m_position; }
    NativeCore &core() const;

private:
    const char *take(qsizetype size);

    QByteArray m_reply;
    qsizetype m_position = 0;
    NativeCore *m_core;
};

} // namespace kiveta

/*
 * Makes a random id by filling four 32-bit words from the system generator and writing their 16
 * bytes as hexadecimal text.
 */
#include "app/messaging/outbox/message_id.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

namespace kiveta {

QString randomMessageId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace kiveta

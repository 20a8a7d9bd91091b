/*
 * Turns a message into the bytes of one archive entry and back, with no state kept between calls.
 * Writing encodes the payload first, puts it as base64 into a JSON object and sets the version
 * byte in front. Reading undoes these steps in reverse and stops at the first failed check, so a
 * caller gets a whole message or none. The encoder does not ask whether a message is worth
 * keeping; isArchivable answers that separately.
 */
#include "app/messaging/archive/archive_entry_codec.h"

#include "app/model/message_body.h"

#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include <limits>

namespace kiveta {

namespace {

using EntryJson = nlohmann::ordered_json;

// Opens the entry itself; kPayloadVersion opens the payload inside the base64 text.
constexpr char kEntryVersion = 1;
constexpr char kPayloadVersion = 1;
// The widest time a date-time holds, in milliseconds either side of 1970.
constexpr qint64 kMaxMillis = 8'640'000'000'000'000;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::optional<QString> textAt(const EntryJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> integerAt(const EntryJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    // Tested first because is_number_integer is true for unsigned values too. A value above the
    // qint64 maximum is refused here instead of wrapping to a negative one.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value);
    }
    if (it->is_number_integer())
        return it->get<qint64>();
    // Floating-point numbers end here, even whole ones such as 1.0.
    return std::nullopt;
}

// Standard base64 of a body in the versioned form; anything else is not a payload.
std::optional<MessagePayload> payloadOf(const QString &base64)
{
    // Characters outside Latin-1 turn into '?', which the strict option refuses as well.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.front() != kPayloadVersion)
        return std::nullopt;
    const QByteArrayView json = QByteArrayView(decoded.decoded).sliced(1);
    // Checks the syntax before the body is decoded, so a version byte followed by broken JSON is
    // refused.
    if (!EntryJson::accept(json.begin(), json.end()))
        return std::nullopt;
    return decodeMessageBody(decoded.decoded);
}

} // namespace

bool isArchivable(const Message &message)
{
    if (!message.decrypted || message.deleted)
        return false;
    const MessagePayload &payload = message.payload;
    return !payload.isEmpty() || payload.sticker || payload.place || payload.track;
}

QByteArray encodeArchiveEntry(const Message &message)
{
    const QByteArray payload = encodeMessagePayload(message.payload);
    EntryJson entry;
    entry["g"] = utf8(message.groupId);
    entry["s"] = message.seq;
    entry["d"] = utf8(message.senderDeviceId);
    entry["m"] = message.own;
    entry["t"] = toMillis(message.time);
    entry["b"] = payload.toBase64().toStdString();
    const std::string json = entry.dump(-1, ' ', false, EntryJson::error_handler_t::replace);
    QByteArray bytes;
    bytes.reserve(qsizetype(json.size()) + 1);
    bytes.append(kEntryVersion);
    bytes.append(json.data(), qsizetype(json.size()));
    return bytes;
}

std::optional<Message> decodeArchiveEntry(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.front() != kEntryVersion)
        return std::nullopt;
    // Malformed UTF-8 becomes U+FFFD here, so one bad byte in a text does not make the parse fail.
    QStringDecoder decoder(QStringConverter::Utf8);
    const std::string text = QString(decoder(bytes.sliced(1))).toStdString();
    // The false turns exceptions off: bad JSON gives a discarded value, which is not an object.
    const EntryJson object = EntryJson::parse(text, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto group = textAt(object, "g");
    const auto seq = integerAt(object, "s");
    const auto device = textAt(object, "d");
    const auto own = object.find("m");
    const auto millis = integerAt(object, "t");
    const auto body = textAt(object, "b");
    // The time limit also protects fromMillis below: 8.64e15 ms is 8.64e18 microseconds, still
    // under the qint64 maximum of about 9.22e18.
    if (!group || !seq || *seq < 0 || !device || own == object.end() || !own->is_boolean() ||
        !millis || *millis > kMaxMillis || *millis < -kMaxMillis || !body)
        return std::nullopt;
    auto payload = payloadOf(*body);
    if (!payload)
        return std::nullopt;
    Message message;
    message.groupId = *group;
    message.seq = *seq;
    message.senderDeviceId = *device;
    message.own = own->get<bool>();
    message.time = fromMillis(*millis);
    message.payload = std::move(*payload);
    message.decrypted = true;
    return message;
}

} // namespace kiveta

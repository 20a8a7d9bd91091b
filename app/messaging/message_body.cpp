/*
 * Turns a message payload into a byte body and back, and shrinks a payload whose body exceeds
 * kMaxMessageBodyBytes. A body is one version byte followed by JSON in UTF-8; decoding takes a
 * body with another first byte as plain text from start to end. The size check encodes the whole
 * payload, so it measures exactly what encodeMessagePayload would return.
 */
#include "app/messaging/message_body.h"

#include "app/messaging/payload_json.h"

#include <QStringDecoder>

namespace kiveta {

namespace {

constexpr char kBodyVersion = 1;

// Malformed sequences become U+FFFD; a leading byte order mark stays part of the text.
QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

bool fits(const MessagePayload &payload)
{
    return encodeMessagePayload(payload).size() <= kMaxMessageBodyBytes;
}

} // namespace

QByteArray encodeMessagePayload(const MessagePayload &payload)
{
    // The replace handler writes U+FFFD for invalid UTF-8 in a string, where the strict default
    // would throw.
    const std::string json =
        payloadToJson(payload).dump(-1, ' ', false, PayloadJson::error_handler_t::replace);
    QByteArray body;
    body.reserve(qsizetype(json.size()) + 1);
    body.append(kBodyVersion);
    body.append(json.data(), qsizetype(json.size()));
    return body;
}

MessagePayload decodeMessageBody(QByteArrayView body)
{
    if (body.isEmpty())
        return {};
    if (body.front() != kBodyVersion)
        return MessagePayload{.text = utf8Text(body)};
    try {
        return payloadFromJson(PayloadJson::parse(utf8Text(body.sliced(1)).toStdString()));
    } catch (const std::exception &) {
        // A damaged or foreign body: nothing of it is shown rather than a part of it.
        return {};
    }
}

MessagePayload fitPayloadSize(const MessagePayload &payload)
{
    if (fits(payload))
        return payload;
    MessagePayload fitted = payload;
    if (fitted.link && fitted.link->image) {
        fitted.link->image.reset();
        if (fits(fitted))
            return fitted;
    }
    if (fitted.place && fitted.place->image) {
        fitted.place->image.reset();
        if (fits(fitted))
            return fitted;
    }
    for (;;) {
        // One preview goes per round: with sizes 40, 90 and 60 the 90 is dropped first, then the
        // 60 if the body is still too large.
        AttachmentRecord *largest = nullptr;
        for (AttachmentRecord &file : fitted.files) {
            if (file.preview && (!largest || file.preview->size() > largest->preview->size()))
                largest = &file;
        }
        // With no preview left the payload is returned even if it is over the limit.
        if (!largest)
            return fitted;
        largest->preview.reset();
        if (fits(fitted))
            return fitted;
    }
}

} // namespace kiveta

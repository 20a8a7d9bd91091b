#include "app/model/message_body.h"

#include "app/model/payload_json.h"

#include <QStringDecoder>

namespace kiveta {

namespace {

constexpr char kBodyVersion = 1;
// Far deeper than any payload nests. Copying and comparing JSON values recurses, so a foreign
// body nested tens of thousands deep would otherwise run the stack out.
constexpr int kMaxJsonDepth = 64;

// Malformed sequences become U+FFFD; a leading byte order mark stays part of the text.
QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

bool nestsTooDeep(const std::string &json)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool fits(const MessagePayload &payload)
{
    return encodeMessagePayload(payload).size() <= kMaxMessageBodyBytes;
}

} // namespace

QByteArray encodeMessagePayload(const MessagePayload &payload)
{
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
    const std::string json = utf8Text(body.sliced(1)).toStdString();
    if (nestsTooDeep(json))
        return {};
    try {
        return payloadFromJson(PayloadJson::parse(json));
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
        AttachmentRecord *largest = nullptr;
        for (AttachmentRecord &file : fitted.files) {
            if (file.preview && (!largest || file.preview->size() > largest->preview->size()))
                largest = &file;
        }
        if (!largest)
            return fitted;
        largest->preview.reset();
        if (fits(fitted))
            return fitted;
    }
}

} // namespace kiveta

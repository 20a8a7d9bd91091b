/*
 * Converts a chat record to JSON and back. Writing leaves out optional fields that are not set,
 * and reading treats a missing one as not set, so the two agree. Reading is strict about the id,
 * the title and a hiddenUpTo that is not a number, which throw FormatException; other fields of
 * the wrong type are dropped or read as false.
 */
#include "app/chats/chat_record.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

namespace {

// None for a missing field, a value that is not a string and a text that does not parse alike, so
// a damaged time does not cost the whole record.
std::optional<QDateTime> timeField(const nlohmann::json &json, const char *key)
{
    const auto field = json.find(key);
    if (field == json.end() || !field->is_string())
        return std::nullopt;
    return parseChatTime(QString::fromStdString(field->get<std::string>()));
}

std::optional<QByteArray> base64Field(const nlohmann::json &json, const char *key)
{
    const auto field = json.find(key);
    if (field == json.end() || !field->is_string())
        return std::nullopt;
    // By default Qt skips characters outside the base64 alphabet and decodes the rest; with this
    // option such text gives none instead of wrong bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(field->get<std::string>()),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// The value must be known to be a string, since get throws a JSON type error otherwise; the
// callers check first.
QString textOf(const nlohmann::json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// Qt writes a local time without its offset, and such text would be read back as local time
// wherever it is parsed. Giving the time a fixed offset first puts it into the text: 12:30 two
// hours ahead of UTC ends in +02:00. The moment itself does not change.
QString chatTimeText(const QDateTime &time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> parseChatTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// The ordered JSON type keeps the fields in the order they are set here.
nlohmann::ordered_json ChatRecord::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["title"] = title.toStdString();
    json["isDirect"] = isDirect;
    // Written only when true, unlike isDirect; the reader takes a missing field as false.
    if (isSolo)
        json["isSolo"] = true;
    if (!members.isEmpty()) {
        nlohmann::ordered_json names = nlohmann::ordered_json::object();
        for (auto member = members.cbegin(); member != members.cend(); ++member)
            names[member.key().toStdString()] = member.value().toStdString();
        json["members"] = std::move(names);
    }
    if (closedAt)
        json["closedAt"] = chatTimeText(*closedAt).toStdString();
    if (hiddenUpTo)
        json["hiddenUpTo"] = *hiddenUpTo;
    if (mlsGroupId)
        json["mlsGroupId"] = mlsGroupId->toBase64().toStdString();
    if (freshAt)
        json["freshAt"] = chatTimeText(*freshAt).toStdString();
    if (avatarUrl)
        json["avatarUrl"] = avatarUrl->toStdString();
    return json;
}

ChatRecord readChatRecord(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected known chat");
    // The order of the checks matters: json is const, and operator[] on a const object must not be
    // given a missing key, so contains comes first.
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string() ||
        !json.contains("title") || !json["title"].is_string())
        throw FormatException(failure);
    ChatRecord chat;
    chat.id = textOf(json["id"]);
    chat.title = textOf(json["title"]);
    // Only a JSON true counts; the number 1, the text "true" and a missing field all give false.
    chat.isDirect = json.value("isDirect", nlohmann::json()) == nlohmann::json(true);
    chat.isSolo = json.value("isSolo", nlohmann::json()) == nlohmann::json(true);
    if (const auto members = json.find("members"); members != json.end() && members->is_object()) {
        for (const auto &[deviceId, name] : members->items()) {
            // A member whose name is not a string is skipped and the others are kept.
            if (name.is_string())
                chat.members.insert(QString::fromStdString(deviceId), textOf(name));
        }
    }
    chat.closedAt = timeField(json, "closedAt");
    chat.freshAt = timeField(json, "freshAt");
    // Missing and null both mean not set. A number with a fraction or exponent is accepted and cut
    // towards zero, so 41.9 becomes 41.
    if (const auto hidden = json.find("hiddenUpTo"); hidden != json.end() && !hidden->is_null()) {
        if (!hidden->is_number())
            throw FormatException(failure);
        chat.hiddenUpTo = hidden->is_number_float() ? static_cast<qint64>(hidden->get<double>())
                                                    : hidden->get<qint64>();
    }
    chat.mlsGroupId = base64Field(json, "mlsGroupId");
    if (const auto avatar = json.find("avatarUrl"); avatar != json.end() && avatar->is_string())
        chat.avatarUrl = textOf(*avatar);
    return chat;
}

} // namespace kiveta

/*
 * Reads one JSON message into a ServerMessage, throwing on a payload, ciphertext or sender id of
 * the wrong type. Numbers, the receive time and the flags fall back to defaults instead, so a gap
 * in them does not stop the message from being read.
 */
#include "app/messaging/sync/server_message.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

namespace {

FormatException unexpectedMessage()
{
    return FormatException(QStringLiteral("unexpected message payload"));
}

std::optional<QString> optionalText(const nlohmann::json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw unexpectedMessage();
    return QString::fromStdString(found->get<std::string>());
}

// Absent, null or text values give 0, so "7" in quotes reads as 0. A fractional number is cut to
// its whole part.
qint64 numberOr0(const nlohmann::json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number())
        return 0;
    return found->get<qint64>();
}

} // namespace

ServerMessage readServerMessage(const nlohmann::json &json)
{
    if (!json.is_object())
        throw unexpectedMessage();
    ServerMessage message;
    message.seq = numberOr0(json, "seq");
    message.senderDeviceId = optionalText(json, "senderDeviceId");
    message.senderUserId = optionalText(json, "senderUserId");
    message.epoch = numberOr0(json, "epoch");
    message.generation = numberOr0(json, "generation");
    const auto ciphertext = json.find("ciphertext");
    if (ciphertext == json.end() || !ciphertext->is_string())
        throw unexpectedMessage();
    message.ciphertext =
        QByteArray::fromBase64(QByteArray::fromStdString(ciphertext->get<std::string>()));
    // Set first, so it stays when the time is missing, not text or does not parse.
    message.receivedAt = nowMicros();
    if (const auto at = json.find("receivedAt"); at != json.end() && at->is_string())
        if (const auto parsed = parseIso(QString::fromStdString(at->get<std::string>())))
            message.receivedAt = *parsed;
    const auto deletedAt = json.find("deletedAt");
    // Any value other than null counts as deleted; the time itself is not read.
    message.deleted = deletedAt != json.end() && !deletedAt->is_null();
    const auto silent = json.find("silent");
    message.silent = silent != json.end() && silent->is_boolean() && silent->get<bool>();
    return message;
}

} // namespace kiveta

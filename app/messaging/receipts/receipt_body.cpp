/*
 * Turns a chat's topic cursors into the JSON bytes of a receipt and back; reading gives an empty
 * result for a body it cannot use.
 */
#include "app/messaging/receipts/receipt_body.h"

#include <QDateTime>

namespace kiveta {

QByteArray encodeReceiptBody(const CursorMap &topics, Micros at)
{
    nlohmann::json body = nlohmann::json::object();
    body["v"] = 1;
    body["m"] = cursorJson(topics);
    body["at"] = isoUtc(at).toStdString();
    return QByteArray::fromStdString(body.dump());
}

std::optional<CursorMap> readReceiptBody(const QByteArray &plaintext)
{
    // With exceptions switched off, malformed text gives a discarded value, so damaged plaintext
    // ends as none instead of throwing.
    const auto body = nlohmann::json::parse(plaintext.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    const auto version = body.find("v");
    const auto topics = body.find("m");
    if (version == body.end() || !version->is_number() || *version != 1 || topics == body.end()
        || !topics->is_object())
        return std::nullopt;
    return cursorMapOf(*topics);
}

QString isoUtc(Micros at)
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(at)).toUTC().toString(Qt::ISODateWithMs);
}

} // namespace kiveta

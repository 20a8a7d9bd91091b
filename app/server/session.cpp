/*
 * Converts a session to and from the JSON kept in secure storage. Decoding is strict: a missing
 * required member or a wrong type ends in the same FormatException, which SessionStore::open
 * relies on to recognise an unreadable entry. Encoding leaves out absent optional members, which
 * decoding reads back as absent.
 */
#include "app/server/session.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

namespace {
[[noreturn]] void refuse()
{
    throw FormatException(QStringLiteral("unexpected session payload"));
}

// An empty string passes; only a missing member or another type is refused.
QString requiredText(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        refuse();
    return QString::fromStdString(it->get<std::string>());
}

// Absent and null differ: a missing key gives nullopt, while an explicit null is not a string and
// is refused.
std::optional<QString> optionalText(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end())
        return std::nullopt;
    if (!it->is_string())
        refuse();
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

// Replaces both values together, so passing nullopt as the request drops one that was pending.
Session Session::withProofKey(QByteArray key, std::optional<QString> request) const
{
    Session copy = *this;
    copy.proofKey = std::move(key);
    copy.refreshRequest = std::move(request);
    return copy;
}

Session decodeSession(const nlohmann::ordered_json &json)
{
    // Also catches the discarded value that a parse without exceptions returns for broken text.
    if (!json.is_object())
        refuse();
    Session session;
    session.accessToken = requiredText(json, "accessToken");
    session.refreshToken = requiredText(json, "refreshToken");
    session.userId = requiredText(json, "userId");
    if (const auto key = optionalText(json, "proofKey")) {
        // Without this option Qt skips invalid characters and would return a different key instead
        // of an error.
        const auto decoded = QByteArray::fromBase64Encoding(key->toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            refuse();
        session.proofKey = *decoded;
    }
    session.refreshRequest = optionalText(json, "refreshRequest");
    return session;
}

nlohmann::ordered_json encodeSession(const Session &session)
{
    nlohmann::ordered_json json = {{"accessToken", session.accessToken.toStdString()},
                                   {"refreshToken", session.refreshToken.toStdString()},
                                   {"userId", session.userId.toStdString()}};
    if (session.proofKey)
        json["proofKey"] = session.proofKey->toBase64().toStdString();
    if (session.refreshRequest)
        json["refreshRequest"] = session.refreshRequest->toStdString();
    return json;
}

} // namespace kiveta

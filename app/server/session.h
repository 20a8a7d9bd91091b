#pragma once
// The signed-in session: tokens, the account id and this device's refresh-proof key. Its text
// form shows only the account id.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct Session
{
    QString accessToken;
    QString refreshToken;
    QString userId;
    std::optional<QByteArray> proofKey;
    std::optional<QString> refreshRequest;

    QString text() const { return QStringLiteral("Session(userId: ") + userId + QLatin1Char(')'); }
    Session withProofKey(QByteArray key, std::optional<QString> request) const;
    bool operator==(const Session &) const = default;
};

// Throws FormatException("unexpected session payload").
Session decodeSession(const nlohmann::ordered_json &json);
nlohmann::ordered_json encodeSession(const Session &session);

} // namespace kiveta

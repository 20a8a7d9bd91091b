#pragma once
// A chat as the chat list last showed it, kept per account so the list survives without the
// server: its title and (for direct chats) member names, its sort time, when the server list
// stopped carrying it and up to which message count the user hid it.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct ChatRecord
{
    QString id{};
    QString title{};
    bool isDirect = false;
    // The account's notes chat.
    bool isSolo = false;
    // Direct chats only: member device id to the name shown for it.
    QMap<QString, QString> members{};
    std::optional<QDateTime> closedAt{};
    // The message count (new-message events included) at which the user hid the chat.
    std::optional<qint64> hiddenUpTo{};
    std::optional<QByteArray> mlsGroupId{};
    // The last activity: the group's last message time, else its creation time.
    std::optional<QDateTime> freshAt{};
    std::optional<QString> avatarUrl{};

    // "id", "title", "isDirect" always; "isSolo" only when true; the others only when present
    // ("members" when not empty).
    nlohmann::ordered_json toJson() const;
    bool operator==(const ChatRecord &) const = default;
};

// Throws FormatException("unexpected known chat") without a text "id" or "title"; a
// "hiddenUpTo" of another JSON type than a number throws too. Unreadable times, base64 and
// member entries read as none or are skipped.
ChatRecord readChatRecord(const nlohmann::json &json);

// ISO 8601 with milliseconds and the zone offset; read back by parseChatTime.
QString chatTimeText(const QDateTime &time);
std::optional<QDateTime> parseChatTime(const QString &text);

} // namespace kiveta

#pragma once
// One message of a group as the server lists it: the sender it names, the epoch and generation of
// the ciphertext, and whether it was deleted. The server is not trusted with the sender; the
// fetch decides that from the signature.

#include "app/core/local_time.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct ServerMessage
{
    qint64 seq = 0;
    std::optional<QString> senderDeviceId{};
    std::optional<QString> senderUserId{};
    qint64 epoch = 0;
    qint64 generation = 0;
    QByteArray ciphertext{};
    Micros receivedAt{};
    bool deleted = false;
    bool silent = false;

    bool operator==(const ServerMessage &) const = default;
};

// FormatException "unexpected message payload" when the ciphertext is not text or a sender id is
// neither text nor null; an absent or unreadable receive time is now.
ServerMessage readServerMessage(const nlohmann::json &json);

} // namespace kiveta

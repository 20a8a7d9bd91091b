#pragma once
// A message of this device waiting in the outbox: encrypted for its epoch, not yet accepted by
// the server.

#include "app/core/local_time.h"
#include "app/model/message_payload.h"

#include <QByteArray>
#include <QString>

namespace kiveta {

struct OutboxEntry
{
    QString id{}; // 32 lower-case hexadecimal characters
    QString groupId{};
    qint64 epoch = 0;
    qint64 generation = 0;
    Micros created{};
    MessagePayload payload{};
    bool held = false;
    QByteArray ciphertext{};

    bool operator==(const OutboxEntry &) const = default;
};

} // namespace kiveta

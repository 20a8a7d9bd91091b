/*
 * Builds one Message form from a history entry or an outbox entry; the two history overloads
 * differ only in decoding the payload afresh or taking the view's cached one.
 */
#include "app/model/message.h"

#include "app/model/log_entry_view.h"
#include "app/model/message_body.h"
#include "app/model/outbox_entry.h"

#include <limits>

namespace kiveta {

namespace {

Message confirmed(const LogEntry &entry, MessagePayload payload)
{
    // The initializers are positional and must follow the field order of Message.
    return Message{entry.groupId,
                   signedSeq(entry.seq),
                   entry.senderDeviceId,
                   entry.own,
                   fromMillis(entry.sentAt),
                   std::move(payload),
                   entry.decrypted,
                   std::nullopt,
                   false,
                   entry.deleted};
}

} // namespace

Message Message::fromLogEntry(const LogEntry &entry)
{
    return confirmed(entry, decodeMessageBody(entry.payload));
}

Message Message::fromLogEntry(const LogEntryView &entry)
{
    return confirmed(entry.entry(), entry.payload());
}

Message Message::fromOutboxEntry(const OutboxEntry &entry, const QString &deviceId)
{
    return Message{entry.groupId, 0,    deviceId, true,       entry.created,
                   entry.payload, true, entry.id, entry.held, false};
}

qint64 signedSeq(std::uint64_t seq)
{
    constexpr auto kMax = std::numeric_limits<qint64>::max();
    // Compared unsigned before the cast, so 2^63 gives 2^63 - 1 and not a negative number.
    return seq > std::uint64_t(kMax) ? kMax : qint64(seq);
}

QString messageKey(const Message &message)
{
    // Pending messages all have seq 0 and would otherwise share the key "seq-0".
    if (message.outboxId)
        return *message.outboxId;
    return QStringLiteral("seq-") + QString::number(message.seq);
}

} // namespace kiveta

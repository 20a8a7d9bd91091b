#pragma once
// One message of a chat as the stores, the sync engine and the screens hold it: confirmed from
// the history, a placeholder for an unreadable body, or an own message still in the outbox.

#include "app/bridge/core_records.h"
#include "app/core/local_time.h"
#include "app/model/message_payload.h"

#include <QString>

#include <optional>

namespace kiveta {

class LogEntryView;
struct OutboxEntry;

struct Message
{
    QString groupId{};
    qint64 seq = 0;           // 0 while the message waits in the outbox
    QString senderDeviceId{}; // empty when the fetch could not attribute it to a device
    bool own = false;
    Micros time{}; // server receipt time; for a pending message its creation time
    MessagePayload payload{};
    bool decrypted = false;            // false for a placeholder
    std::optional<QString> outboxId{}; // only while pending
    bool held = false;                 // the outbox entry is held back
    bool deleted = false;

    static Message fromLogEntry(const LogEntry &entry);
    // Uses the payload the view has decoded already.
    static Message fromLogEntry(const LogEntryView &entry);
    static Message fromOutboxEntry(const OutboxEntry &entry, const QString &deviceId);

    // Shown as a bubble; every other message changes other messages or the chat.
    bool isPlain() const { return payload.isPlain(); }
    bool operator==(const Message &) const = default;
};

// The history's seq as a signed value; seqs beyond its range are held as its largest value.
qint64 signedSeq(std::uint64_t seq);

// The row key of lists and screens: the outbox id while pending, else "seq-" and the seq, so a
// message changes its key when it is confirmed.
QString messageKey(const Message &message);

} // namespace kiveta

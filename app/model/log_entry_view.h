#pragma once
// One entry of the native history as the chat list reads it. The body is decoded on first use
// and kept, so entries that are never looked at cost no decoding.

#include "app/bridge/core_records.h"
#include "app/model/message_payload.h"

#include <optional>

namespace kiveta {

class LogEntryView
{
public:
    explicit LogEntryView(LogEntry entry);

    const LogEntry &entry() const { return m_entry; }
    qint64 seq() const;
    const MessagePayload &payload() const;
    bool isPlain() const { return payload().isPlain(); }

private:
    LogEntry m_entry;
    mutable std::optional<MessagePayload> m_payload;
};

} // namespace kiveta

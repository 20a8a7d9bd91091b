#include "app/model/log_entry_view.h"

#include "app/model/message.h"
#include "app/model/message_body.h"

namespace kiveta {

LogEntryView::LogEntryView(LogEntry entry)
    : m_entry(std::move(entry))
{}

qint64 LogEntryView::seq() const
{
    return signedSeq(m_entry.seq);
}

const MessagePayload &LogEntryView::payload() const
{
    if (!m_payload)
        m_payload = decodeMessageBody(m_entry.payload);
    return *m_payload;
}

} // namespace kiveta

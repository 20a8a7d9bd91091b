/*
 * Turns history store calls into calls on the native core. Every method names a function id and a
 * result type as template arguments to callNative, passes its own handle first and then its
 * parameters in declared order, and hands back the resulting task without awaiting it. The store's
 * entries are held on the native side; the object here has just the handle. openMessageLog comes
 * first, since its task yields the MessageLog the other calls need.
 */
#include "app/bridge/message_log.h"

#include "app/bridge/core_call.h"

namespace kiveta {

using Fn = core_interface::FunctionId;

// Takes the handle over by move.
MessageLog::MessageLog(NativeHandle native)
    : m_native(std::move(native))
{}

QCoro::Task<void> MessageLog::append(LogEntry entry) const
{
    return callNative<Fn::MessageLogAppend, void>(handleArgument(*this), std::move(entry));
}

QCoro::Task<void> MessageLog::appendAll(QList<LogEntry> entries) const
{
    return callNative<Fn::MessageLogAppendAll, void>(handleArgument(*this), std::move(entries));
}

QCoro::Task<std::uint64_t> MessageLog::lastSeq(QString groupId) const
{
    return callNative<Fn::MessageLogLastSeq, std::uint64_t>(handleArgument(*this),
                                                            std::move(groupId));
}

QCoro::Task<QList<std::uint64_t>> MessageLog::storedSeqs(QString groupId) const
{
    return callNative<Fn::MessageLogStoredSeqs, QList<std::uint64_t>>(handleArgument(*this),
                                                                      std::move(groupId));
}

QCoro::Task<QList<std::uint64_t>> MessageLog::undecryptedSeqs(QString groupId) const
{
    return callNative<Fn::MessageLogUndecryptedSeqs, QList<std::uint64_t>>(handleArgument(*this),
                                                                           std::move(groupId));
}

// Paging is driven by the caller: start with an empty cursor, then pass back the cursor of the
// previous page together with the number of entries collected so far.
QCoro::Task<LogPage> MessageLog::readSince(QString groupId, QByteArray cursor,
                                           std::uint64_t known) const
{
    return callNative<Fn::MessageLogReadSince, LogPage>(handleArgument(*this), std::move(groupId),
                                                        std::move(cursor), known);
}

QCoro::Task<QList<LogEntry>> MessageLog::latest(QString groupId, std::int32_t count) const
{
    return callNative<Fn::MessageLogLatest, QList<LogEntry>>(handleArgument(*this),
                                                             std::move(groupId), count);
}

// Seqs that are not stored are left out of the result: asking for 1, 2 and 99 in a chat holding 1
// to 60 gives 2.
QCoro::Task<std::uint64_t> MessageLog::removeSeqs(QString groupId, QList<std::uint64_t> seqs) const
{
    return callNative<Fn::MessageLogRemoveSeqs, std::uint64_t>(handleArgument(*this),
                                                               std::move(groupId), std::move(seqs));
}

QCoro::Task<std::uint64_t> MessageLog::removeChat(QString groupId) const
{
    return callNative<Fn::MessageLogRemoveChat, std::uint64_t>(handleArgument(*this),
                                                               std::move(groupId));
}

QCoro::Task<std::optional<LogOpenReport>> MessageLog::openReport() const
{
    return callNative<Fn::MessageLogOpenReport, std::optional<LogOpenReport>>(
        handleArgument(*this));
}

// There is no handle argument because no store object exists yet; MessageLog as the result type
// makes callNative deliver the new one.
QCoro::Task<MessageLog> openMessageLog(QString path, QByteArray key)
{
    return callNative<Fn::OpenMessageLog, MessageLog>(std::move(path), std::move(key));
}

} // namespace kiveta

// Native functions of the message log and the outbox.
#include "api/function_table.h"
#include "store/message_log.h"
#include "store/outbox.h"

namespace kiveta::core {

namespace {

using F = iface::FunctionId;
using LogHandle = Handle<MessageLog>;
using OutboxHandle = Handle<Outbox>;

// The object is built before this call, so a constructor that throws leaves no handle behind. The
// registry takes over the shared pointer, and the reply pairs the address it returns with the size
// of T.
template<typename T>
void replyHandle(Call &call, std::shared_ptr<T> object)
{
    std::uint64_t address = HandleRegistry::instance().add(T::kHandleType, std::move(object));
    call.reply(HandleResult{address, std::int32_t(sizeof(T))});
}

void openMessageLog(Call &call)
{
    auto [path, key] = call.arguments<std::string, ByteView>();
    replyHandle(call, std::make_shared<MessageLog>(path, key));
}

void append(Call &call)
{
    // Arguments are read in wire order with the handle first, so the type list must match what the
    // caller encodes.
    auto [log, entry] = call.arguments<LogHandle, LogEntry>();
    log->append(entry);
}

void appendAll(Call &call)
{
    auto [log, entries] = call.arguments<LogHandle, std::vector<LogEntry>>();
    log->appendAll(entries);
}

// A group with no messages replies 0, not an error.
void lastSeq(Call &call)
{
    auto [log, groupId] = call.arguments<LogHandle, std::string>();
    call.reply(log->lastSeq(groupId));
}

void storedSeqs(Call &call)
{
    auto [log, groupId] = call.arguments<LogHandle, std::string>();
    call.reply(log->storedSeqs(groupId));
}

void undecryptedSeqs(Call &call)
{
    auto [log, groupId] = call.arguments<LogHandle, std::string>();
    call.reply(log->undecryptedSeqs(groupId));
}

// The cursor's revision tells whether the caller's pages are still current, so `known` is not
// needed to decide.
void readSince(Call &call)
{
    auto [log, groupId, cursor, known] =
        call.arguments<LogHandle, std::string, ByteView, std::uint64_t>();
    (void)known;
    call.reply(log->readSince(groupId, cursor));
}

// The count is signed, so a negative value arrives as one and is answered with an error. The
// newest entries come back in rising seq order.
void latest(Call &call)
{
    auto [log, groupId, count] = call.arguments<LogHandle, std::string, std::int32_t>();
    call.reply(log->latest(groupId, count));
}

// Replies with the number really removed: with 1, 2, 3 and 5 stored, asking for 1, 4 and 5 replies
// 2.
void removeSeqs(Call &call)
{
    auto [log, groupId, seqs] =
        call.arguments<LogHandle, std::string, std::vector<std::uint64_t>>();
    call.reply(log->removeSeqs(groupId, seqs));
}

void removeChat(Call &call)
{
    auto [log, groupId] = call.arguments<LogHandle, std::string>();
    call.reply(log->removeChat(groupId));
}

// The report is optional: a log that opened normally replies with an absent one, a single zero
// byte.
void openReport(Call &call)
{
    auto [log] = call.arguments<LogHandle>();
    call.reply(log->openReport());
}

void openOutbox(Call &call)
{
    auto [path, key] = call.arguments<std::string, ByteView>();
    replyHandle(call, std::make_shared<Outbox>(path, key));
}

void put(Call &call)
{
    auto [outbox, record] = call.arguments<OutboxHandle, OutboxRecord>();
    // Wrapped as a list of one, so a single put follows the same replace-in-place rule as putAll.
    outbox->putAll({record});
}

void putAll(Call &call)
{
    auto [outbox, records] = call.arguments<OutboxHandle, std::vector<OutboxRecord>>();
    outbox->putAll(records);
}

void remove(Call &call)
{
    auto [outbox, id] = call.arguments<OutboxHandle, std::string>();
    outbox->remove(id);
}

// Replies with the count after this refusal, so the first one gives 1. An id that is not stored is
// an error here, unlike in remove.
void countRefusal(Call &call)
{
    auto [outbox, id] = call.arguments<OutboxHandle, std::string>();
    call.reply(outbox->countRefusal(id));
}

void entries(Call &call)
{
    auto [outbox] = call.arguments<OutboxHandle>();
    call.reply(outbox->entries());
}

} // namespace

void addStoreFunctions(FunctionTable &table)
{
    table.add(F::MessageLogAppend, append);
    table.add(F::MessageLogAppendAll, appendAll);
    table.add(F::MessageLogLastSeq, lastSeq);
    table.add(F::MessageLogStoredSeqs, storedSeqs);
    table.add(F::MessageLogUndecryptedSeqs, undecryptedSeqs);
    table.add(F::OpenMessageLog, openMessageLog);
    table.add(F::MessageLogReadSince, readSince);
    table.add(F::MessageLogLatest, latest);
    table.add(F::MessageLogRemoveSeqs, removeSeqs);
    table.add(F::MessageLogRemoveChat, removeChat);
    table.add(F::MessageLogOpenReport, openReport);
    table.add(F::OutboxPut, put);
    table.add(F::OutboxPutAll, putAll);
    table.add(F::OutboxRemove, remove);
    table.add(F::OutboxCountRefusal, countRefusal);
    table.add(F::OpenOutbox, openOutbox);
    table.add(F::OutboxEntries, entries);
    // Shares its handler with OutboxRemove, so both ids act alike, and removing an entry that is
    // already gone still succeeds.
    table.add(F::OutboxRemoveEntry, remove);
}

} // namespace kiveta::core

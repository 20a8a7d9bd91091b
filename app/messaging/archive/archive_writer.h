#pragma once
// One account's writes to and reads from its server archive: every stored message sealed with
// the archive key under a name only that key gives, deletes of the same names, the paged
// read-back of every entry, and the archive switch as the server last reported it. Server
// refusals never reach the caller: they go to the writer's diagnostics and make the call report
// false; a full archive or one switched off stops the writes for the session.

#include "app/core/crash_log.h"
#include "app/crypto/account_keys.h"
#include "app/messaging/archive/archive_api.h"
#include "app/model/message.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// Takes a message read back from the archive; whether it was new to the caller.
using ArchivedMessageSink = std::function<QCoro::Task<bool>(Message message)>;
// Takes an entry that is not a message (the chat layout is one).
using OtherEntrySink = std::function<void(QByteArray bytes)>;
// The number of messages handed on so far.
using ArchiveProgress = std::function<void(qint64 messages)>;

struct BackfillResult
{
    qint64 count = 0;
    // False when a download got no answer, so entries may be missing from this run.
    bool complete = true;
};

class ArchiveWriter
{
public:
    // Downloads of one page, or writes of a stored page, under way at once.
    static constexpr qsizetype kDownloadsAhead = 8;
    static constexpr qsizetype kWritesAhead = 8;

    ArchiveWriter(ArchiveApi api, AccountKeys keys);

    const ArchiveApi &api() const { return m_state->api; }
    const AccountKeys &keys() const { return m_state->keys; }
    bool full() const { return m_state->full; }
    std::optional<bool> serverEnabled() const { return m_state->serverEnabled; }
    bool settingsRouteKnown() const { return m_state->settingsRouteKnown; }

    // Writes use the archive key held in memory; this reads it from the secure storage when it
    // is not held yet (after the password opened the envelope, for example).
    QCoro::Task<std::optional<QByteArray>> loadKey() const;
    // The key is held, the server has not switched the archive off and it is not full.
    bool canWrite() const;
    // The server refused a write because the archive is off (the chat layout's writes are not
    // made here): nothing is written until the settings are read again.
    void markServerOff() const;

    // False when the archive cannot be written or refused the entry; a message with nothing
    // worth keeping counts as written. Native failures (naming, sealing) pass on.
    QCoro::Task<bool> write(Message message) const;
    // A page of stored messages, a few writes at a time: their order does not matter to the
    // archive. The first native failure passes on once the writes under way have ended.
    QCoro::Task<void> writeAll(QList<Message> messages) const;
    // Also while the archive is full; a refused delete does not stop the others.
    QCoro::Task<void> deleteEntries(QString groupId, QList<qint64> seqs) const;
    // Every entry, page by page, in the server's order: messages to `onMessage` (counted),
    // other entries to `onOther`. Unreadable entries are recorded and skipped; a page with a
    // download that got no answer ends the run as incomplete. A failed listing fails the run.
    QCoro::Task<BackfillResult> backfillPages(ArchivedMessageSink onMessage,
                                              OtherEntrySink onOther = {},
                                              ArchiveProgress progress = {}) const;
    // Writes the contiguous run of messages (in seq order) after `from`, stopping at a gap, at
    // a refused write or when the archive cannot be written; seqs in `passable` fill a gap (the
    // server deleted them). Gives the last seq reached.
    QCoro::Task<qint64> writeRun(QList<Message> messages, qint64 from,
                                 QSet<qint64> passable = {}) const;

    // The switch as the server has it (true while not known).
    QCoro::Task<bool> refreshSettings() const;
    // Turns the archive on or off; turning it on clears `full`. Gives the entries removed.
    // Refusals pass on and change nothing.
    QCoro::Task<qint64> putSettings(bool enabled) const;

private:
    struct State
    {
        ArchiveApi api;
        AccountKeys keys;
        CrashLog log;
        bool full = false;
        std::optional<bool> serverEnabled;
        bool settingsRouteKnown = true;
    };
    struct Opened;

    static bool writable(const State &state);

    template<typename T>
    static QCoro::Task<bool> guard(std::shared_ptr<State> state, QCoro::Task<T> call,
                                   QString label);
    static QCoro::Task<bool> writeNow(std::shared_ptr<State> state, Message message);
    static QCoro::Task<Opened> fetchEntry(std::shared_ptr<State> state, QByteArray key,
                                          QString url);

    // Shared with the calls in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta

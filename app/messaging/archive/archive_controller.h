#pragma once
// The archive flows one signed-in account runs: the restore of the history on this device's
// first start, the backfill of what the archive has and the history lacks, the catch-up of
// stored messages the archive missed, the switch, and the checks behind the archive notice and
// the password prompt.

#include "app/messaging/archive/archive_flags.h"
#include "app/messaging/archive/archive_writer.h"
#include "app/messaging/outbox/account_message_store.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// The seqs the server lists as deleted in a chat.
using DeletedSeqsLookup = std::function<QCoro::Task<QList<qint64>>(QString groupId)>;

class ArchiveController
{
public:
    ArchiveController(AccountMessageStore store, std::shared_ptr<const ArchiveWriter> writer,
                      ArchiveFlags flags, DeletedSeqsLookup deletedSeqs);

    const ArchiveWriter &writer() const { return *m_state->writer; }
    const ArchiveFlags &flags() const { return m_state->flags; }

    // Once per account and device; marked done only when every entry was read. None when it
    // did not run or failed (the next start tries again).
    QCoro::Task<std::optional<qint64>> restoreOnFirstStart(OtherEntrySink onOther = {},
                                                           ArchiveProgress progress = {});
    // The messages read back; none when the archive cannot be written or the step failed.
    QCoro::Task<std::optional<qint64>> backfill();
    // Writes each chat's stored messages after its cursor, a contiguous run at a time.
    QCoro::Task<void> catchUp(QStringList groupIds);
    // A message read back from the archive joins the history unless its seq is stored.
    QCoro::Task<bool> addFromArchive(Message message);

    QCoro::Task<bool> needsOffer();
    QCoro::Task<bool> needsPasswordPrompt();
    // Gives the entries the server removed; the cursors are forgotten either way.
    QCoro::Task<qint64> setEnabled(bool enabled);
    QCoro::Task<ArchiveUsage> usage();
    QCoro::Task<void> markTold();
    QCoro::Task<void> markAsked();

private:
    struct State
    {
        AccountMessageStore store;
        std::shared_ptr<const ArchiveWriter> writer;
        ArchiveFlags flags;
        DeletedSeqsLookup deletedSeqs;
        QHash<QString, QSet<qint64>> storedSeqs;
    };

    static QCoro::Task<bool> addNow(std::shared_ptr<State> state, Message message);
    static QCoro::Task<BackfillResult> readBack(std::shared_ptr<State> state,
                                                OtherEntrySink onOther, ArchiveProgress progress);
    static QCoro::Task<void> catchUpChat(std::shared_ptr<State> state, QString groupId,
                                         qint64 cursor);
    static QCoro::Task<QSet<qint64>> deletedOf(std::shared_ptr<State> state, QString groupId);

    // Shared with the flows in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta

#pragma once
// The sync engine's fetching part: stores the server's pages of a group after its last stored
// seq, applying the group's pending commits where a message needs them, filling gaps, taking own
// messages from the outbox, keeping placeholders for what it cannot decrypt and trying them
// again, and removing what was deleted.

#include "app/core/shared_result.h"
#include "app/messaging/sync/author_attribution.h"
#include "app/messaging/sync/server_message.h"
#include "app/messaging/sync/sync_context.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kiveta {

// One page of a group's fetch: messages newly stored, whether the page was full, and whether the
// fetch stopped to wait for a commit this device cannot apply yet.
struct FetchPageResult
{
    qint64 count = 0;
    bool more = false;
    bool stop = false;
    bool operator==(const FetchPageResult &) const = default;
};

// Lives among the engine's parts, which its calls keep alive.
class HistoryFetcher
{
public:
    static constexpr int kPageSize = 100;

    // Told of every finished fetch of a group with the number of messages it stored.
    using AfterFetch = std::function<void(const GroupRecord &, qint64)>;

    struct Decrypted
    {
        Message message;
        // Came from the native decrypt, so material is held under its mark.
        bool fromDecrypt = false;
    };

    HistoryFetcher(SyncContext &context, AuthorAttribution &attribution, AfterFetch afterFetch);

    // In the group's queue; a fetch asked for while another of the group waits for its turn
    // shares that one.
    static QCoro::Task<qint64> fetchGroup(std::shared_ptr<HistoryFetcher> self, GroupRecord group);
    static QCoro::Task<FetchPageResult> fetchPage(std::shared_ptr<HistoryFetcher> self,
                                                  GroupRecord group, CommitFeed &feed);
    // Undecryptable: the own fallback when given, else a placeholder.
    static QCoro::Task<Decrypted> decrypt(std::shared_ptr<HistoryFetcher> self, GroupRecord group,
                                          ServerMessage m, std::optional<Message> ownFallback);
    static QCoro::Task<qint64> retryUndecrypted(std::shared_ptr<HistoryFetcher> self,
                                                GroupRecord group);
    static QCoro::Task<QList<qint64>> pendingDeletes(std::shared_ptr<HistoryFetcher> self,
                                                     QString groupId, QList<qint64> seqs);
    static QCoro::Task<qint64> syncDeletions(std::shared_ptr<HistoryFetcher> self, QString groupId);

private:
    static QCoro::Task<qint64> fetchInQueue(std::shared_ptr<HistoryFetcher> self, GroupRecord group,
                                            std::shared_ptr<bool> started);
    static QCoro::Task<qint64> fetchLoop(std::shared_ptr<HistoryFetcher> self, GroupRecord group,
                                         CommitFeed &feed);
    static QCoro::Task<qint64> followedUp(std::shared_ptr<HistoryFetcher> self, GroupRecord group,
                                          QCoro::Task<qint64> fetch);
    static QCoro::Task<std::optional<qint64>> applyNextCommit(std::shared_ptr<HistoryFetcher> self,
                                                              QString groupId, CommitFeed &feed,
                                                              std::optional<qint64> wanted);
    static QCoro::Task<void> dropStaleHeldKeys(std::shared_ptr<HistoryFetcher> self,
                                               QString groupId, qint64 after);

    std::shared_ptr<SyncContext> context(const std::shared_ptr<HistoryFetcher> &self) const
    {
        return partOf(self, m_context);
    }

    SyncContext &m_context;
    AuthorAttribution &m_attribution;
    AfterFetch m_afterFetch;
    // Per group: the last stored seq and the own epoch when a fetch stopped for a commit.
    std::map<QString, std::pair<qint64, qint64>> m_waitingForCommit;
    std::map<QString, QString> m_lastWaitLog;
    std::map<QString, QString> m_lastCommitLog;
    std::map<QString, QString> m_lastDecryptLog;
    std::map<QString, qint64> m_retryEpoch;
    std::map<QString, QSet<qint64>> m_retriedSeqs;
    // A fetch per group that waits for its turn in the queue; later asks share it.
    std::map<QString, std::shared_ptr<SharedResult<qint64>>> m_queuedFetches;
};

} // namespace kiveta

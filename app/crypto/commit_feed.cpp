/*
 * Steps the local MLS group through the fetched commits in list order. The index moves only after
 * the client call succeeds, so calling again after a failure retries the same commit.
 */
#include "app/crypto/commit_feed.h"

namespace kiveta {

std::optional<qint64> CommitFeed::nextEpoch() const
{
    if (index >= commits.size())
        return std::nullopt;
    return commits[index].epoch;
}

QCoro::Task<std::optional<qint64>> CommitFeed::next()
{
    if (index >= commits.size())
        co_return std::nullopt;
    const GroupCommit commit = commits[index];
    const std::optional<CommitResult> pending = co_await client->pendingCommit(mlsGroupId);
    // Only identical bytes show that the commit the server accepted is this device's own.
    if (pending && pending->commit == commit.payload) {
        co_await client->mergePendingCommit(mlsGroupId);
    } else {
        // Another commit took the epoch; ours can never be merged now.
        if (pending)
            co_await client->clearPendingCommit(mlsGroupId);
        co_await client->applyCommit(mlsGroupId, commit.payload);
    }
    ++index;
    co_return commit.epoch;
}

} // namespace kiveta

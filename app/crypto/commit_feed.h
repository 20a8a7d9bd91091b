#pragma once
// What a task of a group's queue receives: the server's commits since the local epoch, applied
// one by one on request.

#include "app/bridge/mls_client.h"
#include "app/crypto/api_records.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kiveta {

struct CommitFeed
{
    const MlsClient *client = nullptr;
    QByteArray mlsGroupId;
    QList<GroupCommit> commits;
    qsizetype index = 0;

    // The epoch of the next commit, none when all are used.
    std::optional<qint64> nextEpoch() const;
    // Applies the next commit and gives its epoch; none when all are used. This device's own
    // commit, still pending after a lost reply, is merged rather than applied. A failure leaves
    // the index on the failed commit.
    QCoro::Task<std::optional<qint64>> next();
};

} // namespace kiveta

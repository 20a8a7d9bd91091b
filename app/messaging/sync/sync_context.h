#pragma once
// What the parts of the sync engine share: the session's setup, the groups and outbox entries
// they all see, the group queues, and the small steps every part takes (the group's record and
// epoch, catching up with its commits, one diagnostics line per change).

#include "app/bridge/mls_client.h"
#include "app/core/keyed_chain.h"
#include "app/crypto/commit_feed.h"
#include "app/crypto/group_record.h"
#include "app/crypto/identity_statement.h"
#include "app/crypto/trusted_identity_store.h"
#include "app/messaging/outbox/account_message_store.h"
#include "app/messaging/sync/messages_api.h"
#include "app/model/message.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace kiveta {

// What the session start hands the engine; the client and the identity store must outlive it.
struct SyncEngineSetup
{
    using CommitTask = std::function<QCoro::Task<qint64>(CommitFeed &)>;

    TrustedIdentityStore *trustedIdentities = nullptr;
    SignatureCheck signatureVerifier{};
    // Runs the task in the group engine's queue with the group's pending commits.
    std::function<QCoro::Task<qint64>(GroupRecord, CommitTask)> runWithPendingCommits{};
    std::function<QCoro::Task<GroupRecord>(QString)> getGroup{};
    const MlsClient *mlsClient = nullptr;
    MessagesApi messagesApi;
    AccountMessageStore messageStore;
    QString ownDeviceId{};
    QString ownUserId{};
    // The wait before answering another device's ask for a chat's topics, which spreads the
    // answers of several devices; empty: 2 s plus a random part below 6 s.
    std::function<std::chrono::milliseconds()> topicAnswerDelay{};
};

class SyncEngineEvents : public QObject
{
    Q_OBJECT
signals:
    // Once per group the server answered 404 for.
    void groupGone(const QString &groupId);
    // A fetch of the group finished.
    void groupChanged(const QString &groupId);
};

// The queues are kept per message store and group, so two engines over one store share them;
// the table outlives every engine.
using SyncGroupQueues = KeyedChain<std::pair<QString, QString>>;
SyncGroupQueues &syncGroupQueues();

// The parts of one engine live and die together: a part's calls in flight hold the whole engine
// through a pointer that shares its owner.
template<typename Part, typename Holder>
std::shared_ptr<Part> partOf(const std::shared_ptr<Holder> &holder, Part &part)
{
    return std::shared_ptr<Part>(holder, &part);
}

struct SyncContext
{
    explicit SyncContext(SyncEngineSetup setup_)
        : setup(std::move(setup_))
    {}

    SyncEngineSetup setup;
    SyncEngineEvents events;
    QSet<QString> goneGroups;
    // Entries that left the outbox during this session: not posted again by a flush that listed
    // them earlier.
    QSet<QString> settled;
    // The last record seen of each group, for the re-encryption of entries of older epochs.
    std::map<QString, GroupRecord> knownGroups;
    // Per group: seqs of own messages a send has stored (or is storing) from its answer. A fetch
    // that read the history before that write finds the entry gone from the outbox and cannot
    // decrypt the ciphertext itself; it must leave the seq alone instead of overwriting the
    // message with a placeholder.
    std::map<QString, QSet<qint64>> sentSeqs;

    const MlsClient &mls() const { return *setup.mlsClient; }
    const AccountMessageStore &store() const { return setup.messageStore; }

    void markGroupGone(const QString &groupId);

    // True when the key differs from the last one logged for the group, which it becomes.
    static bool isNewLogKey(std::map<QString, QString> &last, const QString &groupId,
                            const QString &key);
    static QCoro::Task<void> logDecrypt(QString text);

    // None when the native core does not know the group.
    static QCoro::Task<std::optional<qint64>> epochNow(std::shared_ptr<SyncContext> self,
                                                       QByteArray mlsGroupId);
    static QCoro::Task<std::optional<GroupRecord>> groupFor(std::shared_ptr<SyncContext> self,
                                                            QString groupId);
    // Brings the group up to the server's commits; a failure leaves it where it is.
    static QCoro::Task<void> drainCommits(std::shared_ptr<SyncContext> self, GroupRecord group);
    // The chat's history followed by its pending outbox entries.
    static QCoro::Task<QList<Message>> messagesOf(std::shared_ptr<SyncContext> self,
                                                  QString groupId);
};

} // namespace kiveta

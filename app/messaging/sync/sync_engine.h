#pragma once
// The session's engine that moves messages between this device and the server: encrypting and
// keeping outgoing messages in the outbox until the server has them, and fetching, decrypting
// and attributing the messages of a group into the history. The work of one group runs in one
// queue, one task after another. A facade over its parts: the outbox sender, the history
// fetcher, author attribution and the topic follow-up.

#include "app/core/app_enums.h"
#include "app/core/keyed_chain.h"
#include "app/crypto/commit_feed.h"
#include "app/crypto/group_record.h"
#include "app/messaging/sync/history_fetcher.h"
#include "app/messaging/sync/outbox_sender.h"
#include "app/messaging/sync/server_message.h"
#include "app/messaging/sync/sync_context.h"
#include "app/model/message.h"
#include "app/model/outbox_entry.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class SyncEngine
{
public:
    // Transient refusals of one entry after which it waits for the user's retry.
    static constexpr std::uint32_t kRefusalLimit = OutboxSender::kRefusalLimit;
    static constexpr int kPageSize = HistoryFetcher::kPageSize;

    explicit SyncEngine(SyncEngineSetup setup);
    ~SyncEngine();
    SyncEngine(const SyncEngine &) = delete;
    SyncEngine &operator=(const SyncEngine &) = delete;

    const SyncEngineEvents &events() const;
    QSet<QString> goneGroups() const;

    // Stores the encrypted entry, calls onQueued once it is in the outbox file, then sends it.
    // The sends of a group post in the order they were called, each after the one before it has
    // its answer; the encryption of the next one goes on meanwhile. The group queue is not taken.
    QCoro::Task<void> send(GroupRecord group, MessagePayload payload,
                           std::function<void()> onQueued = {});
    // Encrypted for the group's current epoch; nothing is stored.
    QCoro::Task<OutboxEntry> prepareOutgoing(GroupRecord group, MessagePayload payload);
    // All entries are written to the outbox in one step.
    QCoro::Task<QList<OutboxEntry>> prepareMany(GroupRecord group, QList<MessagePayload> payloads);
    // A held entry is posted only when forced; an entry already being posted is not posted again.
    QCoro::Task<DeliveryState> sendEntry(OutboxEntry entry, bool force = false);
    QCoro::Task<void> markSent(OutboxEntry entry, Micros receivedAt, qint64 seq);
    // Drops the entry when the refusal is permanent; past the refusal limit it is held for the
    // user's retry instead.
    QCoro::Task<void> recordSendFailure(OutboxEntry entry, bool permanent, QString reason);
    // The number of entries the server took.
    QCoro::Task<qint64> flushGroupQueued(QString groupId);
    QCoro::Task<qint64> flushAllOutboxes();
    void markGroupGone(const QString &groupId);
    // A group joined again is no longer gone: its id is announced on groupGone once more, and
    // the listeners find it missing from goneGroups.
    void clearGroupGone(const QString &groupId);

    // Stores the server's messages after the last stored seq, applying the group's pending
    // commits where a message needs them, then retries placeholders. A fetch asked for while
    // another of the group still waits for its turn shares that one.
    QCoro::Task<qint64> fetchGroup(GroupRecord group);
    QCoro::Task<FetchPageResult> fetchPage(GroupRecord group, CommitFeed &commits);
    // The author is the member whose leaf key signed the message, never the server's word; a
    // message nobody's proven key signed is stored without a sender. Undecryptable: the own
    // fallback when given, else a placeholder.
    QCoro::Task<Message> decryptAndCheck(GroupRecord group, ServerMessage message,
                                         std::optional<Message> ownFallback = std::nullopt);
    // Placeholders are tried again once per change of the own epoch.
    QCoro::Task<qint64> retryUndecrypted(GroupRecord group);
    QCoro::Task<qint64> syncDeletionsQueued(QString groupId);
    QCoro::Task<qint64> syncDeletions(QString groupId);
    // Reactions, edits, topic operations, pins and service messages stay in history.
    QCoro::Task<QList<qint64>> pendingDeletes(QString groupId, QList<qint64> seqs);

    // How far the identity of a member device that authored messages is proven, so the screens
    // can mark unproven authors; broken for a device that is not a member of the group.
    QCoro::Task<MemberProof> authorProof(GroupRecord group, QString deviceId);

    // The chat's history followed by its pending outbox entries.
    QCoro::Task<QList<Message>> messagesOf(QString groupId);

    // Asks for the chat's topics while this device lacks them after joining late, and answers
    // another device's ask when the answers given since do not carry what this device knows.
    // Never fails.
    QCoro::Task<void> topicFollowUp(GroupRecord group);
    // The chat's topics as a snapshot; nothing for a notes chat.
    QCoro::Task<void> answerTopicAsk(GroupRecord group);
    // The extra payloads, then the chat's topics in as many parts as they need, stored together.
    QCoro::Task<void> sendTopicSnapshot(GroupRecord group, QList<MessagePayload> extraPayloads);

    // After every earlier task of the group on this message store; a failed task does not block
    // later ones.
    template <typename T>
    QCoro::Task<T> runInGroupQueue(QString groupId, std::function<QCoro::Task<T>()> task);

private:
    struct State;
    // Shared with the calls in flight, which may outlive the engine.
    std::shared_ptr<State> m_state;

    QString queueStoreKey() const;
};

template <typename T>
QCoro::Task<T> SyncEngine::runInGroupQueue(QString groupId, std::function<QCoro::Task<T>()> task)
{
    return syncGroupQueues().run<T>({queueStoreKey(), std::move(groupId)}, std::move(task));
}

} // namespace kiveta

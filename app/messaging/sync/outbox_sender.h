#pragma once
// The sync engine's sending part: encrypts messages into the outbox, posts them in their group's
// order, records what each answer makes of an entry, and encrypts again the entries of an epoch
// the group has left.

#include "app/messaging/sync/sync_context.h"
#include "app/model/outbox_entry.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kiveta {

// Lives among the engine's parts, which its calls keep alive.
class OutboxSender
{
public:
    // Transient refusals of one entry after which it waits for the user's retry.
    static constexpr std::uint32_t kRefusalLimit = 9;

    // Fetches the group, for an own message the server numbered past messages not fetched yet.
    using FetchGroup = std::function<QCoro::Task<qint64>(GroupRecord)>;

    OutboxSender(SyncContext &context, FetchGroup fetchGroup);

    // The send takes its place in the group's order at the call, before its encryption.
    static QCoro::Task<void> send(std::shared_ptr<OutboxSender> self, GroupRecord group,
                                  MessagePayload payload, std::function<void()> onQueued);
    static QCoro::Task<OutboxEntry> prepareOutgoing(std::shared_ptr<OutboxSender> self,
                                                    GroupRecord group, MessagePayload payload,
                                                    Micros created);
    static QCoro::Task<QList<OutboxEntry>> prepareMany(std::shared_ptr<OutboxSender> self,
                                                       GroupRecord group,
                                                       QList<MessagePayload> payloads);
    static QCoro::Task<DeliveryState> sendEntry(std::shared_ptr<OutboxSender> self,
                                                OutboxEntry entry, bool force);
    static QCoro::Task<void> markSent(std::shared_ptr<OutboxSender> self, OutboxEntry entry,
                                      Micros receivedAt, qint64 seq);
    static QCoro::Task<void> recordSendFailure(std::shared_ptr<OutboxSender> self,
                                               OutboxEntry entry, bool permanent, QString reason);
    static QCoro::Task<qint64> flushGroup(std::shared_ptr<OutboxSender> self, QString groupId);

private:
    // A send's place in its group's order: its post goes after the answer to the one before it,
    // and what the answer makes of the entry is recorded after the one before it is done.
    struct SendTurn
    {
        std::shared_ptr<ChainLink> previousAnswered;
        std::shared_ptr<ChainLink> previousDone;
        std::shared_ptr<ChainLink> answered = std::make_shared<ChainLink>();
        std::shared_ptr<ChainLink> done = std::make_shared<ChainLink>();

        void finishAnswered();
    };

    // Posts with the entry's id claimed, so no flush posts it meanwhile; the work claims the
    // ids of its renewals too, and every claim ends with the work.
    using Claimed = std::function<QCoro::Task<DeliveryState>(QStringList &)>;
    static QCoro::Task<DeliveryState> whileClaimed(std::shared_ptr<OutboxSender> self, QString id,
                                                   Claimed work);
    static QCoro::Task<DeliveryState> queueAndDeliver(std::shared_ptr<OutboxSender> self,
                                                      OutboxEntry entry,
                                                      std::function<void()> onQueued,
                                                      SendTurn &turn, QStringList &claimed);
    static QCoro::Task<void> storeAndPost(std::shared_ptr<OutboxSender> self, GroupRecord group,
                                          MessagePayload payload, std::function<void()> onQueued,
                                          SendTurn &turn);
    static QCoro::Task<DeliveryState> deliver(std::shared_ptr<OutboxSender> self, OutboxEntry entry,
                                              QStringList &claimed, SendTurn *turn = nullptr);
    static QCoro::Task<DeliveryState> post(std::shared_ptr<OutboxSender> self, OutboxEntry entry,
                                           std::optional<qint64> &serverEpoch,
                                           SendTurn *turn = nullptr);
    static QCoro::Task<void> takeRecordTurn(SendTurn *turn);
    static QCoro::Task<std::optional<OutboxEntry>>
    renewedIfBehind(std::shared_ptr<OutboxSender> self, OutboxEntry entry);
    static QCoro::Task<void> fetchHeldBack(std::shared_ptr<OutboxSender> self, QString groupId);

    std::shared_ptr<SyncContext> context(const std::shared_ptr<OutboxSender> &self) const
    {
        return partOf(self, m_context);
    }

    SyncContext &m_context;
    FetchGroup m_fetchGroup;
    // Entries being posted now: not posted again by a flush that listed them earlier.
    QSet<QString> m_inFlight;
    // Per group: the latest send in line to post. Apart from the group queue, so a running flush
    // does not hold up a new message.
    std::map<QString, SendTurn> m_postTails;
};

} // namespace kiveta

#pragma once
// The sync engine's part that names a decrypted message's author: the member whose leaf key
// signed it, with that member's identity proof (remembered per member record), never the
// server's word.

#include "app/core/shared_result.h"
#include "app/messaging/sync/server_message.h"
#include "app/messaging/sync/sync_context.h"
#include "app/model/message.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace kiveta {

// Lives among the engine's parts, which its calls keep alive.
class AuthorAttribution
{
public:
    explicit AuthorAttribution(SyncContext &context);

    // A message nobody's proven key signed is stored without a sender.
    static QCoro::Task<Message> attribute(std::shared_ptr<AuthorAttribution> self,
                                          GroupRecord group, ServerMessage message,
                                          DecryptedMessage plain);
    static QCoro::Task<MemberProof> memberProof(std::shared_ptr<AuthorAttribution> self,
                                                MemberRecord member);

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kFreshGroupAge = std::chrono::seconds(30);
    static constexpr std::size_t kProofMemoLimit = 200;

    static QCoro::Task<std::optional<QByteArray>>
    ownSignature(std::shared_ptr<AuthorAttribution> self);
    static QCoro::Task<std::optional<GroupRecord>>
    freshGroup(std::shared_ptr<AuthorAttribution> self, QString groupId);

    SyncContext &m_context;
    std::map<QString, std::shared_ptr<SharedResult<MemberProof>>> m_identityMemo;
    std::map<QString, std::pair<Clock::time_point,
                                std::shared_ptr<SharedResult<std::optional<GroupRecord>>>>>
        m_groupCache;
    QSet<QString> m_unprovenLogged;
    std::optional<QByteArray> m_ownSignatureKey;
};

} // namespace kiveta

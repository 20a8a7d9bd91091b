/*
 * Turns a decrypted message into a Message for the history by matching the key that signed it
 * against the group's members. attribute() drives the rest: it finds the member, asks
 * memberProof() for a verdict and, when the member is missing or the verdict is broken, tries once
 * more with the record from freshGroup(). ownSignature() settles separately whether this device
 * signed. Verdicts and group lookups are kept as shared results, so overlapping calls wait for one
 * run instead of starting their own. The static coroutines hold the object by shared pointer
 * across their suspensions.
 */
#include "app/messaging/sync/author_attribution.h"

#include "app/crypto/identity_verification.h"
#include "app/model/message_body.h"

namespace kiveta {

namespace {

std::optional<MemberRecord> memberWithKey(const QList<MemberRecord> &members, const QByteArray &key)
{
    for (const MemberRecord &member : members)
        if (member.signaturePublicKey == key)
            return member;
    return std::nullopt;
}

// The signature key is part of the memo key, so a device that comes back with another key is
// verified anew instead of getting its old verdict.
QString proofMemoKey(const MemberRecord &member)
{
    QStringList parts{member.deviceId, member.userId,
                      QString::fromLatin1(member.signaturePublicKey.toBase64())};
    if (member.deviceSignatureKey)
        parts.append(QString::fromLatin1(member.deviceSignatureKey->toBase64()));
    if (member.identityPublicKey)
        parts.append(QString::fromLatin1(member.identityPublicKey->toBase64()));
    parts.append(QString::number(member.identityGeneration.value_or(0)));
    return parts.join(QLatin1Char('|'));
}

QCoro::Task<std::optional<GroupRecord>>
lookUpGroup(std::function<QCoro::Task<GroupRecord>(QString)> getGroup, QString groupId)
{
    std::optional<GroupRecord> group;
    // An unset callback gives the same result as a failed lookup, so freshGroup() has one "no
    // record" case to pass on.
    if (!getGroup)
        co_return group;
    try {
        group.emplace(co_await getGroup(std::move(groupId)));
    } catch (...) {
        // No fresh record: the message keeps the attribution the known members give.
    }
    co_return group;
}

} // namespace

AuthorAttribution::AuthorAttribution(SyncContext &context)
    : m_context(context)
{}

QCoro::Task<Message> AuthorAttribution::attribute(std::shared_ptr<AuthorAttribution> self,
                                                  GroupRecord group, ServerMessage m,
                                                  DecryptedMessage plain)
{
    const SyncEngineSetup &setup = self->m_context.setup;
    // An empty key counts as missing, so it cannot match a member whose recorded key is empty too.
    const std::optional<QByteArray> key =
        plain.senderKey && !plain.senderKey->isEmpty() ? plain.senderKey : std::nullopt;
    std::optional<MemberRecord> member;
    if (key)
        member = memberWithKey(group.members, *key);
    // Starting from broken means a message without a key or a matching member is not accepted.
    MemberProof proof = MemberProof::broken;
    if (member)
        proof = co_await memberProof(self, *member);
    // The group record passed in may be older than the signer's entry. If the fresh record lacks
    // the key as well, the first member found and its broken proof stay, and the refusal is logged
    // below.
    if (proof == MemberProof::broken && key) {
        const std::optional<GroupRecord> fresh = co_await freshGroup(self, group.id);
        if (fresh) {
            if (const std::optional<MemberRecord> again = memberWithKey(fresh->members, *key)) {
                member = again;
                proof = co_await memberProof(self, *again);
            }
        }
    }
    const QString named = m.senderDeviceId.value_or(QString());
    // A mismatch is logged and changes nothing else: the sender stored below comes from the key's
    // member, not from the device the server named.
    if (member && member->deviceId != named)
        co_await SyncContext::logDecrypt(
            QStringLiteral("автор не сошёлся: № %1, подпись у %2, сервер назвал %3")
                .arg(m.seq)
                .arg(member->deviceId, named));
    const bool accepted = proof != MemberProof::broken;
    bool ownKey = false;
    if (key) {
        const std::optional<QByteArray> mine = co_await ownSignature(self);
        ownKey = mine && *mine == *key;
    }
    Message message;
    message.groupId = group.id;
    message.seq = m.seq;
    // Another device of the same user counts as own through its accepted member record. This
    // device's key is enough by itself, even with no member found or a broken proof.
    message.own = ownKey || (member && accepted && member->userId == setup.ownUserId);
    if (member && accepted)
        message.senderDeviceId = member->deviceId;
    else if (ownKey)
        message.senderDeviceId = setup.ownDeviceId;
    message.time = m.receivedAt;
    message.payload = decodeMessageBody(plain.plaintext);
    message.decrypted = true;
    const QString unprovenKey = member ? group.id + QLatin1Char('|') + member->deviceId : QString();
    if (member && !accepted) {
        co_await SyncContext::logDecrypt(
            QStringLiteral("личность автора не подтверждена: № %1, устройство %2")
                .arg(m.seq)
                .arg(member->deviceId));
    } else if (member && proof == MemberProof::unproven &&
               !self->m_unprovenLogged.contains(unprovenKey)) {
        // Accepted on first sight only: told once per device and group.
        self->m_unprovenLogged.insert(unprovenKey);
        co_await SyncContext::logDecrypt(
            QStringLiteral("личность автора не доказана: № %1, устройство %2")
                .arg(m.seq)
                .arg(member->deviceId));
    }
    co_return message;
}

QCoro::Task<std::optional<QByteArray>>
AuthorAttribution::ownSignature(std::shared_ptr<AuthorAttribution> self)
{
    if (!self->m_ownSignatureKey) {
        try {
            self->m_ownSignatureKey = co_await self->m_context.mls().signaturePublicKey();
        } catch (...) {
            // Without the own key no message counts as signed by it; it is asked for again next time.
        }
    }
    std::optional<QByteArray> key = self->m_ownSignatureKey;
    co_return key;
}

QCoro::Task<MemberProof> AuthorAttribution::memberProof(std::shared_ptr<AuthorAttribution> self,
                                                        MemberRecord member)
{
    const QString key = proofMemoKey(member);
    // Clearing is possible while verifications run, because each waiting call holds its own
    // pointer to the result. The test comes before the insert, so the memo can reach 201 entries
    // before the next call empties it.
    if (self->m_identityMemo.size() > kProofMemoLimit)
        self->m_identityMemo.clear();
    std::shared_ptr<SharedResult<MemberProof>> proof;
    if (const auto found = self->m_identityMemo.find(key); found != self->m_identityMemo.end()) {
        proof = found->second;
    } else {
        const SyncEngineSetup &setup = self->m_context.setup;
        const TrustedIdentity pinned =
            setup.trustedIdentities ? setup.trustedIdentities->trustedIdentityOf(member.userId)
                                    : TrustedIdentity{};
        proof = SharedResult<MemberProof>::start(
            verifyMemberProof(member, pinned, setup.signatureVerifier));
        // Stored before the wait, so a second call for the same record joins this verification.
        self->m_identityMemo[key] = proof;
    }
    const MemberProof verdict = co_await proof->wait();
    co_return verdict;
}

QCoro::Task<std::optional<GroupRecord>>
AuthorAttribution::freshGroup(std::shared_ptr<AuthorAttribution> self, QString groupId)
{
    const Clock::time_point now = Clock::now();
    std::shared_ptr<SharedResult<std::optional<GroupRecord>>> lookup;
    // A lookup younger than 30 seconds is reused even if it is still running or ended without a
    // record. A page full of messages with an unknown key therefore does not call getGroup for
    // every one of them.
    if (const auto found = self->m_groupCache.find(groupId);
        found != self->m_groupCache.end() && now - found->second.first < kFreshGroupAge) {
        lookup = found->second.second;
    } else {
        lookup = SharedResult<std::optional<GroupRecord>>::start(
            lookUpGroup(self->m_context.setup.getGroup, groupId));
        self->m_groupCache[groupId] = {now, lookup};
    }
    std::optional<GroupRecord> group = co_await lookup->wait();
    co_return group;
}

} // namespace kiveta

/*
 * Maps device ids to leaf keys by matching the server's current member list against the local
 * tree, then checking each match's proof.
 */
#include "app/crypto/member_keys.h"

#include "app/crypto/identity_verification.h"

namespace kiveta {

QCoro::Task<QMap<QString, QByteArray>>
verifiedMemberKeys(GroupRecord group, const MlsClient &client, GroupsApi groupsApi,
                   const TrustedIdentityStore &identities, SignatureCheck verify)
{
    const QList<QByteArray> leaves = co_await client.leavesOf(group.mlsGroupId);
    // Members come from this fresh record; the passed group only supplies the ids.
    const GroupRecord current = co_await groupsApi.getGroup(group.id);
    QMap<QString, QByteArray> keys;
    for (const MemberRecord &member : current.members) {
        if (!leaves.contains(member.signaturePublicKey))
            continue;
        const MemberProof proof =
            co_await verifyMemberProof(member, identities.trustedIdentityOf(member.userId), verify);
        // Unproven members are kept too.
        if (proof != MemberProof::broken)
            keys.insert(member.deviceId, member.signaturePublicKey);
    }
    co_return keys;
}

} // namespace kiveta

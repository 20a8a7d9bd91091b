/*
 * Judges a device's identity statement by its signature and by what is pinned for the user.
 * verifyMemberProof and pendingRemovalVerdict first sort out records with missing fields, then
 * compare the leaf key with the device key, and call checkIdentityStatement where its verdict is
 * needed. Arguments are taken by value because the coroutines can be suspended in the signature
 * check. Pins are read here, not updated.
 */
#include "app/crypto/identity_verification.h"

namespace kiveta {

namespace {
bool hasStatement(const MemberRecord &member)
{
    // The callers dereference these four optionals, so a record lacking one counts as having no
    // statement.
    return member.deviceSignatureKey && member.identityPublicKey && member.identitySignature &&
           member.identityGeneration;
}
} // namespace

QCoro::Task<IdentityVerdict> checkIdentityStatement(QString deviceId, QByteArray deviceKey,
                                                    qint64 generation, QByteArray identityKey,
                                                    QByteArray signature, QString userId,
                                                    TrustedIdentity pinned, SignatureCheck verify)
{
    const QByteArray statement = identityStatementBytes(deviceId, generation, deviceKey, userId);
    // The signature comes first: the later comparisons rely on the generation and device key it
    // covers.
    if (!co_await verify(identityKey, statement, signature))
        co_return IdentityVerdict::forged;
    if (pinned.identityKey && *pinned.identityKey != QString::fromLatin1(identityKey.toBase64()))
        co_return IdentityVerdict::changed;
    const auto device = pinned.devices.constFind(deviceId);
    if (device != pinned.devices.cend()) {
        // With d1 pinned at 3, generation 2 is replayed, while 4 may bring a new key.
        if (generation < device->generation)
            co_return IdentityVerdict::replayed;
        if (generation == device->generation &&
            device->key != QString::fromLatin1(deviceKey.toBase64()))
            co_return IdentityVerdict::replayed;
    } else if (pinned.devices.isEmpty() && generation < pinned.generation) {
        // Without pinned devices the user's generation is the floor: 4 against 5 is replayed.
        co_return IdentityVerdict::replayed;
    }
    co_return IdentityVerdict::trusted;
}

QCoro::Task<MemberProof> verifyMemberProof(MemberRecord member, TrustedIdentity pinned,
                                           SignatureCheck verify)
{
    const bool pinnedKey = pinned.identityKey.has_value();
    if (!hasStatement(member))
        co_return pinnedKey ? MemberProof::broken : MemberProof::unproven;
    // The statement covers only the device key, so it can confirm the leaf only when both are
    // equal.
    if (member.signaturePublicKey == *member.deviceSignatureKey) {
        const IdentityVerdict verdict = co_await checkIdentityStatement(
            member.deviceId, *member.deviceSignatureKey, *member.identityGeneration,
            *member.identityPublicKey, *member.identitySignature, member.userId, pinned,
            std::move(verify));
        co_return verdict == IdentityVerdict::trusted ? MemberProof::confirmed
                                                      : MemberProof::broken;
    }
    if (!pinnedKey)
        co_return MemberProof::unproven;
    const auto device = pinned.devices.constFind(member.deviceId);
    // A leaf already pinned for this device is tolerated as unproven, not confirmed.
    if (device != pinned.devices.cend() &&
        device->key == QString::fromLatin1(member.signaturePublicKey.toBase64()))
        co_return MemberProof::unproven;
    co_return MemberProof::broken;
}

QCoro::Task<IdentityVerdict> pendingRemovalVerdict(MemberRecord member, TrustedIdentity pinned,
                                                   SignatureCheck verify)
{
    if (!hasStatement(member))
        co_return IdentityVerdict::silent;
    // Settled is decided without checking the signature.
    if (member.signaturePublicKey == *member.deviceSignatureKey)
        co_return IdentityVerdict::settled;
    co_return co_await checkIdentityStatement(member.deviceId, *member.deviceSignatureKey,
                                              *member.identityGeneration, *member.identityPublicKey,
                                              *member.identitySignature, member.userId, pinned,
                                              std::move(verify));
}

} // namespace kiveta

/*
 * Turns calls on one device's MLS state into calls on the native core. Every method passes the
 * client's handle first, then its parameters in declared order, and returns the task from
 * callNative unawaited; failures reach the caller as CoreError when that task is awaited. Groups,
 * epochs and pending commits are kept on the native side and found by group id, so methods depend
 * on each other through that state and not through fields here. A device is opened with
 * openMlsClient, creates a group or joins one from a welcome, and can then encrypt and decrypt in
 * it.
 */
#include "app/bridge/mls_client.h"

#include "app/bridge/core_call.h"

namespace kiveta {

using Fn = core_interface::FunctionId;

// The moved-in handle is this object's sole field and what ties it to the native state.
MlsClient::MlsClient(NativeHandle native)
    : m_native(std::move(native))
{}

QCoro::Task<void> MlsClient::dropHeldKeys(QStringList keys) const
{
    return callNative<Fn::MlsClientDropHeldKeys, void>(handleArgument(*this), std::move(keys));
}

// The group does not advance yet. The result carries the commit, the welcome for the new devices
// and the epoch the group will have once mergePendingCommit has run. A package whose signature key
// differs from the one given beside it is refused.
QCoro::Task<NewMembersCommit> MlsClient::commitAdd(QByteArray groupId,
                                                   QList<KeyPackageInput> newDevices,
                                                   QList<QByteArray> memberKeys) const
{
    return callNative<Fn::MlsClientCommitAdd, NewMembersCommit>(
        handleArgument(*this), std::move(groupId), std::move(newDevices), std::move(memberKeys));
}

QCoro::Task<void> MlsClient::applyCommit(QByteArray groupId, QByteArray commit) const
{
    return callNative<Fn::MlsClientApplyCommit, void>(handleArgument(*this), std::move(groupId),
                                                      std::move(commit));
}

QCoro::Task<QByteArray> MlsClient::createGroup() const
{
    return callNative<Fn::MlsClientCreateGroup, QByteArray>(handleArgument(*this));
}

QCoro::Task<QByteArray> MlsClient::newKeyPackage() const
{
    return callNative<Fn::MlsClientNewKeyPackage, QByteArray>(handleArgument(*this));
}

QCoro::Task<QByteArray> MlsClient::newLastResortKeyPackage() const
{
    return callNative<Fn::MlsClientNewLastResortKeyPackage, QByteArray>(handleArgument(*this));
}

// A ciphertext can be read once: a second call with the same bytes fails with secretReuse, so the
// caller has to keep the plaintext. Messages from a later epoch fail with wrongEpoch, and a commit
// passed here with notApplicationMessage. An empty holdKey is accepted.
QCoro::Task<DecryptedMessage> MlsClient::decrypt(QByteArray groupId, QByteArray ciphertext,
                                                 QString holdKey) const
{
    return callNative<Fn::MlsClientDecrypt, DecryptedMessage>(
        handleArgument(*this), std::move(groupId), std::move(ciphertext), std::move(holdKey));
}

QCoro::Task<void> MlsClient::forgetGroup(QByteArray groupId) const
{
    return callNative<Fn::MlsClientForgetGroup, void>(handleArgument(*this), std::move(groupId));
}

QCoro::Task<void> MlsClient::clearPendingCommit(QByteArray groupId) const
{
    return callNative<Fn::MlsClientClearPendingCommit, void>(handleArgument(*this),
                                                             std::move(groupId));
}

QCoro::Task<EncryptedMessage> MlsClient::encrypt(QByteArray groupId, QByteArray plaintext) const
{
    return callNative<Fn::MlsClientEncrypt, EncryptedMessage>(
        handleArgument(*this), std::move(groupId), std::move(plaintext));
}

// An unknown group is an error, not epoch 0, so the result needs no special value.
QCoro::Task<std::uint64_t> MlsClient::epochOf(QByteArray groupId) const
{
    return callNative<Fn::MlsClientEpochOf, std::uint64_t>(handleArgument(*this),
                                                           std::move(groupId));
}

QCoro::Task<QList<QByteArray>> MlsClient::groupIds() const
{
    return callNative<Fn::MlsClientGroupIds, QList<QByteArray>>(handleArgument(*this));
}

// Yields the id of the joined group, the same bytes the creator got from createGroup. A welcome
// works once, and just on a device that holds the matching key package.
QCoro::Task<QByteArray> MlsClient::joinFromWelcome(QByteArray welcome) const
{
    return callNative<Fn::MlsClientJoinFromWelcome, QByteArray>(handleArgument(*this),
                                                                std::move(welcome));
}

QCoro::Task<QList<QByteArray>> MlsClient::leavesOf(QByteArray groupId) const
{
    return callNative<Fn::MlsClientLeavesOf, QList<QByteArray>>(handleArgument(*this),
                                                                std::move(groupId));
}

// Moves the group to the epoch announced by the staged commit, after which pendingCommit gives
// nullopt. With nothing staged it fails with the reason unclassified.
QCoro::Task<void> MlsClient::mergePendingCommit(QByteArray groupId) const
{
    return callNative<Fn::MlsClientMergePendingCommit, void>(handleArgument(*this),
                                                             std::move(groupId));
}

// groupId, senderKey and sealed have the same type, so swapping them here would still compile; the
// order must match what the native function expects.
QCoro::Task<QByteArray> MlsClient::openSealedPlace(QByteArray groupId, QByteArray senderKey,
                                                   std::uint64_t sealEpoch, QByteArray sealed) const
{
    return callNative<Fn::MlsClientOpenSealedPlace, QByteArray>(
        handleArgument(*this), std::move(groupId), std::move(senderKey), sealEpoch,
        std::move(sealed));
}

// extraKey stays an optional all the way into the call, which keeps "no key" distinct from a key
// of zero length.
QCoro::Task<QByteArray> MlsClient::openSealedReceipt(QByteArray groupId, QByteArray senderKey,
                                                     std::uint64_t sealEpoch, QByteArray sealed,
                                                     std::optional<QByteArray> extraKey) const
{
    return callNative<Fn::MlsClientOpenSealedReceipt, QByteArray>(
        handleArgument(*this), std::move(groupId), std::move(senderKey), sealEpoch,
        std::move(sealed), std::move(extraKey));
}

// Reads back a staged commit with its epoch, equal to what commitAdd returned, so a caller need
// not hold on to that result in order to find it again.
QCoro::Task<std::optional<CommitResult>> MlsClient::pendingCommit(QByteArray groupId) const
{
    return callNative<Fn::MlsClientPendingCommit, std::optional<CommitResult>>(
        handleArgument(*this), std::move(groupId));
}

QCoro::Task<QStringList> MlsClient::heldKeys() const
{
    return callNative<Fn::MlsClientHeldKeys, QStringList>(handleArgument(*this));
}

QCoro::Task<QByteArray> MlsClient::rejoinFromWelcome(QByteArray groupId, QByteArray welcome) const
{
    return callNative<Fn::MlsClientRejoinFromWelcome, QByteArray>(
        handleArgument(*this), std::move(groupId), std::move(welcome));
}

// Leaves are named by signature public key. A key outside the group makes the call fail with
// unknownMember.
QCoro::Task<CommitResult> MlsClient::commitRemove(QByteArray groupId,
                                                  QList<QByteArray> leaves) const
{
    return callNative<Fn::MlsClientCommitRemove, CommitResult>(
        handleArgument(*this), std::move(groupId), std::move(leaves));
}

QCoro::Task<std::uint64_t> MlsClient::lastSelfUpdateAt(QByteArray groupId) const
{
    return callNative<Fn::MlsClientLastSelfUpdateAt, std::uint64_t>(handleArgument(*this),
                                                                    std::move(groupId));
}

QCoro::Task<SealedItem> MlsClient::sealReceipt(QByteArray groupId, QByteArray plaintext,
                                               std::optional<QByteArray> extraKey) const
{
    return callNative<Fn::MlsClientSealReceipt, SealedItem>(
        handleArgument(*this), std::move(groupId), std::move(plaintext), std::move(extraKey));
}

// Staged like the other commits: merge it before encrypting in the new epoch. Members that have
// not applied it cannot read messages from that epoch.
QCoro::Task<CommitResult> MlsClient::selfUpdateCommit(QByteArray groupId) const
{
    return callNative<Fn::MlsClientSelfUpdateCommit, CommitResult>(handleArgument(*this),
                                                                   std::move(groupId));
}

// The same bytes show up as senderKey in messages others decrypt from this device, and go beside a
// key package in KeyPackageInput.
QCoro::Task<QByteArray> MlsClient::signaturePublicKey() const
{
    return callNative<Fn::MlsClientSignaturePublicKey, QByteArray>(handleArgument(*this));
}

// Takes no handle, as it produces the client. The seed and the file key are both QByteArray, one
// on each side of the path, so the compiler would not notice them exchanged.
QCoro::Task<MlsClient> openMlsClient(QByteArray identitySeed, QString statePath,
                                     QByteArray stateKey)
{
    return callNative<Fn::OpenMlsClient, MlsClient>(std::move(identitySeed), std::move(statePath),
                                                    std::move(stateKey));
}

} // namespace kiveta

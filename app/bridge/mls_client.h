#pragma once
// One device's MLS state inside the native core, and the functions on it. Group ids here are the
// MLS group ids as bytes; hold keys are "<server group id>|<seq>".

#include "app/bridge/core_errors.h"
#include "app/bridge/core_records.h"
#include "app/bridge/native_handle.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace kiveta {

class MlsClient
{
public:
    static constexpr std::string_view kTypeName = "MlsClient";
    explicit MlsClient(NativeHandle native);
    const NativeHandle &native() const { return m_native; }

    QCoro::Task<void> dropHeldKeys(QStringList keys) const;
    // Leaves a pending commit; memberKeys is empty when the group is created.
    QCoro::Task<NewMembersCommit> commitAdd(QByteArray groupId, QList<KeyPackageInput> newDevices,
                                            QList<QByteArray> memberKeys) const;
    QCoro::Task<void> applyCommit(QByteArray groupId, QByteArray commit) const;
    QCoro::Task<QByteArray> createGroup() const;
    QCoro::Task<QByteArray> newKeyPackage() const;
    QCoro::Task<QByteArray> newLastResortKeyPackage() const;
    QCoro::Task<DecryptedMessage> decrypt(QByteArray groupId, QByteArray ciphertext,
                                          QString holdKey) const;
    QCoro::Task<void> forgetGroup(QByteArray groupId) const;
    QCoro::Task<void> clearPendingCommit(QByteArray groupId) const;
    QCoro::Task<EncryptedMessage> encrypt(QByteArray groupId, QByteArray plaintext) const;
    QCoro::Task<std::uint64_t> epochOf(QByteArray groupId) const;
    QCoro::Task<QList<QByteArray>> groupIds() const;
    QCoro::Task<QByteArray> joinFromWelcome(QByteArray welcome) const;
    QCoro::Task<QList<QByteArray>> leavesOf(QByteArray groupId) const;
    QCoro::Task<void> mergePendingCommit(QByteArray groupId) const;
    QCoro::Task<QByteArray> openSealedPlace(QByteArray groupId, QByteArray senderKey,
                                            std::uint64_t sealEpoch, QByteArray sealed) const;
    QCoro::Task<QByteArray> openSealedReceipt(QByteArray groupId, QByteArray senderKey,
                                              std::uint64_t sealEpoch, QByteArray sealed,
                                              std::optional<QByteArray> extraKey) const;
    QCoro::Task<std::optional<CommitResult>> pendingCommit(QByteArray groupId) const;
    QCoro::Task<QStringList> heldKeys() const;
    QCoro::Task<QByteArray> rejoinFromWelcome(QByteArray groupId, QByteArray welcome) const;
    QCoro::Task<CommitResult> commitRemove(QByteArray groupId, QList<QByteArray> leaves) const;
    // Milliseconds since 1970, 0 for never.
    QCoro::Task<std::uint64_t> lastSelfUpdateAt(QByteArray groupId) const;
    QCoro::Task<SealedItem> sealReceipt(QByteArray groupId, QByteArray plaintext,
                                        std::optional<QByteArray> extraKey) const;
    QCoro::Task<CommitResult> selfUpdateCommit(QByteArray groupId) const;
    QCoro::Task<QByteArray> signaturePublicKey() const;

private:
    NativeHandle m_native;
};

// Opens or creates the device's MLS state file with the identity seed and the file's 32-byte key.
QCoro::Task<MlsClient> openMlsClient(QByteArray identitySeed, QString statePath,
                                     QByteArray stateKey);

} // namespace kiveta

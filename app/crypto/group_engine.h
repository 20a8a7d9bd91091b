#pragma once
// The session's driver of the native MLS groups: one queue per group so a device's operations on
// it stay in order, catching up with the server's commits, sending its own commits so that two
// devices racing for an epoch settle without losing state, key updates, invites, orphans, the
// ratchet-tree check and the membership commits.

#include "app/bridge/mls_client.h"
#include "app/core/crash_log.h"
#include "app/core/keyed_chain.h"
#include "app/crypto/commit_feed.h"
#include "app/crypto/devices_api.h"
#include "app/crypto/groups_api.h"
#include "app/crypto/identity_statement.h"
#include "app/crypto/trusted_identity_store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace kiveta {

struct VerifiedKeyPackage
{
    QString deviceId;
    bool isLastResort = false;
    QByteArray payload;
    // The device key its statement vouches for; the package's own leaf key must equal it.
    QByteArray signatureKey;
};

struct DeviceToAdd
{
    QString deviceId;
    QString userId;
};

struct DirectChatResult
{
    GroupRecord group;
    // False when an existing direct chat with the person was reopened instead.
    bool created = false;
    // A package of the person was a last-resort one, so the chat's first keys are weaker.
    bool lastResortUsed = false;
};

struct InviteFailure
{
    QString groupId;
    std::exception_ptr error;
};

struct InviteResult
{
    QList<InviteFailure> failures;
    QList<GroupRecord> joined;
};

class GroupEngine
{
public:
    static constexpr int kCommitAttempts = 5;
    static constexpr qint64 kKeyUpdateIntervalMs = 86'400'000;

    using Planner = std::function<QCoro::Task<std::optional<CommitPlan>>()>;
    using QueueTask = std::function<QCoro::Task<qint64>(CommitFeed &)>;

    // The client, the APIs and the identity store must outlive the engine and its calls.
    GroupEngine(const MlsClient &client, QString ownUserId, GroupsApi groupsApi,
                DevicesApi devicesApi, TrustedIdentityStore &identityStore, SignatureCheck verify);

    // Called with a group whose devices were added.
    std::function<void(const GroupRecord &)> onGroupChanged;
    // Called with a group and the number of its leaves that no member accounts for.
    std::function<void(const GroupRecord &, int)> onExtraLeaves;

    // Runs the task after every earlier task of the group on this client; a failed task does not
    // block later ones.
    QCoro::Task<qint64> runInGroupQueue(GroupRecord group, QueueTask task);
    QCoro::Task<void> reconcilePendingCommit(GroupRecord group);
    // True when a commit was accepted and merged; false when there was nothing to send or another
    // commit of this group is in flight on this client.
    QCoro::Task<bool> sendCommitWithRetry(GroupRecord group, Planner planner);
    // The groups this device holds (`MlsClient::groupIds`) are taken once by the caller for a
    // pass over many groups.
    QCoro::Task<bool> keyUpdateDue(GroupRecord group, QList<QByteArray> localGroups);
    QCoro::Task<bool> rotateKeys(GroupRecord group);

    QCoro::Task<QList<VerifiedKeyPackage>> verifyClaimedPackages(ClaimedKeyPackages packages,
                                                                 QString userId);
    // Never empty: a person without packages is noKeyPackagesError.
    QCoro::Task<QList<VerifiedKeyPackage>> claimPeerPackages(QString userId);
    // This account's other devices; none when the claim is refused. A device that fails its
    // identity check still fails the call.
    QCoro::Task<QList<VerifiedKeyPackage>> ownOtherDevicePackages();

    // A new group with the given people's devices (this account's other devices too), created
    // only once every device passed its identity check; the local group is dropped again when
    // the server refuses it. No people is std::invalid_argument.
    QCoro::Task<GroupRecord> createGroupChat(std::optional<QString> name, QStringList userIds);
    // The direct chat with the person: an existing one on the server is reopened instead, and
    // the local group made for the attempt dropped.
    QCoro::Task<DirectChatResult> createDirectChat(QString userId);
    // An existing direct chat that no longer holds this account is a 409 saying so.
    QCoro::Task<GroupRecord> openExistingDirectChat(QString groupId);
    // A chat of this account alone, shared by its own devices. When the server could not be
    // reached or failed (no status, 5xx), the local group stays with its pending commit for the
    // chat-list upkeep to settle.
    QCoro::Task<GroupRecord> createSoloChat(std::optional<QString> name);
    // A notes chat the server no longer lists gets a fresh MLS group under the same chat id.
    QCoro::Task<GroupRecord> resettleSoloChat(QString chatId);
    // A notes chat still at epoch 0 here settles its creation commit with the server.
    QCoro::Task<void> settleFreshSoloGroup(GroupRecord group);
    // Never fails.
    QCoro::Task<void> discardLocalGroup(QByteArray mlsGroupId);
    // The server first: a refusal keeps the local group.
    QCoro::Task<void> leaveGroup(GroupRecord group);

    QCoro::Task<InviteResult> processInvitesQueued();
    QCoro::Task<InviteResult> processInvites();
    QCoro::Task<GroupRecord> openInvite(GroupInvite invite);
    QCoro::Task<int> removeOrphanGroups(QList<GroupRecord> groups);
    // Leaves that neither this device, a member nor a pending removal accounts for; reported,
    // never removed.
    QCoro::Task<QList<QByteArray>> findExtraLeaves(GroupRecord group);
    QCoro::Task<bool> reconcileMembers(GroupRecord group);

    QCoro::Task<bool> addDevices(GroupRecord group, QList<DeviceToAdd> devices);
    QCoro::Task<bool> addMembers(GroupRecord group, QStringList userIds);
    QCoro::Task<std::optional<CommitPlan>> addPeoplePlan(GroupRecord group, QStringList userIds);
    QCoro::Task<bool> removeLeaves(GroupRecord group, QList<MemberRecord> members);

private:
    struct ClientTables
    {
        KeyedChain<QString> groupQueues;
        std::set<QString> commitsInFlight;
        KeyedChain<int> inviteQueue;
    };
    static constexpr int kInviteQueueKey = 0;
    static std::shared_ptr<ClientTables> tablesFor(const MlsClient &client);
    // The task with the group's commits since its settled epoch.
    QCoro::Task<qint64> withCommitFeed(std::shared_ptr<ClientTables> tables, GroupRecord group,
                                       QueueTask task);

    // MlsClient.commitAdd; a package whose own leaf key is not its verified device key is
    // ImpostorDevice.
    // reconcilePendingCommit, giving the local epoch afterwards.
    QCoro::Task<qint64> settlePendingCommit(GroupRecord group);
    QCoro::Task<NewMembersCommit> commitAddVerified(QByteArray mlsGroupId,
                                                    QList<VerifiedKeyPackage> packages,
                                                    QList<QByteArray> memberKeys);
    QCoro::Task<std::optional<CommitPlan>> planAdd(GroupRecord group,
                                                   QList<VerifiedKeyPackage> packages);
    // Makes the local group, commits the packages (or a self-update when there are none),
    // registers the group and merges. A failure drops the local group unless `keepLocal` says
    // to keep it.
    QCoro::Task<GroupRecord> createWith(NewGroup body, QList<VerifiedKeyPackage> packages,
                                        std::function<bool(std::exception_ptr)> keepLocal);

    const MlsClient &m_client;
    QString m_ownUserId;
    GroupsApi m_groupsApi;
    DevicesApi m_devicesApi;
    TrustedIdentityStore &m_identityStore;
    SignatureCheck m_verify;
    CrashLog m_errorRing;
    std::shared_ptr<ClientTables> m_tables;
};

QList<KeyPackageInput> toNativeKeyPackages(const QList<VerifiedKeyPackage> &packages);

} // namespace kiveta

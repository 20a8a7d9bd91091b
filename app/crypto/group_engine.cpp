/*
 * Keeps this device's native MLS groups in step with the commits on the server and builds the
 * commits that create groups, add or remove devices and renew keys. Member and key changes in an
 * existing group go through sendCommitWithRetry, which settles a leftover commit, applies incoming
 * ones, plans, posts, and then merges or clears. Group tasks and invitations run through queues
 * held in tables that engines of one client share. Claimed key packages pass verifyClaimedPackages
 * before a commit is built from them.
 */
#include "app/crypto/group_engine.h"

#include "app/crypto/identity_verification.h"
#include "app/server/api_failure.h"

#include <QDateTime>

namespace kiveta {

namespace {
// A refusal that settles the commit for good; the others may have reached the server.
bool isDefiniteRefusal(const ApiException &error)
{
    // No status, or one such as 500, leaves open whether the server took the commit. A 4xx status
    // settles it unless isTransientStatus counts it as passing.
    if (!error.status || *error.status < 400 || *error.status > 499)
        return false;
    return !isTransientStatus(*error.status);
}

bool containsBytes(const QList<QByteArray> &list, const QByteArray &value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

QList<KeyPackageInput> toNativeKeyPackages(const QList<VerifiedKeyPackage> &packages)
{
    QList<KeyPackageInput> inputs;
    // The payload goes along with the key its statement vouched for, so that the native side can
    // reject a package whose leaf carries another key.
    for (const auto &package : packages)
        inputs.append({package.payload, package.signatureKey});
    return inputs;
}

GroupEngine::GroupEngine(const MlsClient &client, QString ownUserId, GroupsApi groupsApi,
                         DevicesApi devicesApi, TrustedIdentityStore &identityStore,
                         SignatureCheck verify)
    : m_client(client)
    , m_ownUserId(std::move(ownUserId))
    , m_groupsApi(groupsApi)
    , m_devicesApi(devicesApi)
    , m_identityStore(identityStore)
    , m_verify(std::move(verify))
    , m_tables(tablesFor(client))
{}

std::shared_ptr<GroupEngine::ClientTables> GroupEngine::tablesFor(const MlsClient &client)
{
    // Shared by every engine of one client, and gone with the last of them.
    static std::map<const MlsClient *, std::weak_ptr<ClientTables>> tables;
    // The map holds weak pointers, so entries of clients whose engines are gone remain until this
    // sweep drops them.
    for (auto it = tables.begin(); it != tables.end();)
        it = it->second.expired() ? tables.erase(it) : std::next(it);
    // A client not seen before gets an empty weak pointer here, whose lock yields null, so it
    // takes the same path as an expired one.
    auto &entry = tables[&client];
    auto shared = entry.lock();
    if (!shared) {
        shared = std::make_shared<ClientTables>();
        entry = shared;
    }
    return shared;
}

// Runs the task in the queue of its group, after the commits since the local epoch have been
// fetched for it. The result is whatever number the task returns.
QCoro::Task<qint64> GroupEngine::runInGroupQueue(GroupRecord group, QueueTask task)
{
    const std::shared_ptr<ClientTables> tables = m_tables;
    const QString groupId = group.id;
    // The job holds the tables, which hold the queue, until it has run.
    std::function<QCoro::Task<qint64>()> job = [this, tables, group, task] {
        // The lambda is a plain function that returns the coroutine's task. withCommitFeed takes
        // its arguments by value, so they live in its own frame and not in the lambda's captures.
        return withCommitFeed(tables, group, task);
    };
    return tables->groupQueues.run<qint64>(groupId, std::move(job));
}

QCoro::Task<qint64> GroupEngine::withCommitFeed(std::shared_ptr<ClientTables> tables,
                                                GroupRecord group, QueueTask task)
{
    // A commit of this device left pending by a lost reply would otherwise stall every later
    // task; the sender settles its own while it is in flight.
    const qint64 epoch = tables->commitsInFlight.count(group.id)
                             ? qint64(co_await m_client.epochOf(group.mlsGroupId))
                             : co_await settlePendingCommit(group);
    CommitFeed feed;
    feed.client = &m_client;
    feed.mlsGroupId = group.mlsGroupId;
    // The starting epoch is the one after settling, so a commit of this device that has just been
    // merged is not the starting point of the feed a second time.
    feed.commits = co_await m_groupsApi.fetchCommitsSince(group.id, epoch);
    // The task gets the feed by reference, so it has to finish here, while this frame still holds
    // the feed.
    const qint64 result = co_await task(feed);
    co_return result;
}

QCoro::Task<void> GroupEngine::reconcilePendingCommit(GroupRecord group)
{
    co_await settlePendingCommit(std::move(group));
}

// Decides the fate of a commit whose reply was lost by looking for it in the server's history, and
// returns the epoch the group then stands at. With the group at 5, a pending commit found there is
// merged and gives 6; one not found is cleared and leaves 5.
QCoro::Task<qint64> GroupEngine::settlePendingCommit(GroupRecord group)
{
    // The epoch first: for a group this device does not hold it fails as an ordinary error,
    // where asking for a pending commit would be a native panic.
    const qint64 epoch = qint64(co_await m_client.epochOf(group.mlsGroupId));
    const std::optional<CommitResult> pending = co_await m_client.pendingCommit(group.mlsGroupId);
    if (!pending)
        co_return epoch;
    const QList<GroupCommit> commits = co_await m_groupsApi.fetchCommitsSince(group.id, epoch);
    // Both parts have to match, because another device's commit may have won the same epoch with
    // different bytes.
    const bool taken = std::any_of(commits.begin(), commits.end(), [&](const GroupCommit &c) {
        return c.epoch == qint64(pending->epoch) && c.payload == pending->commit;
    });
    if (!taken) {
        co_await m_client.clearPendingCommit(group.mlsGroupId);
        co_return epoch;
    }
    co_await m_client.mergePendingCommit(group.mlsGroupId);
    // Merging moves the group on, so the number read at the start is out of date by now.
    co_return qint64(co_await m_client.epochOf(group.mlsGroupId));
}

// Returns true once the server has taken a commit. False means that another commit of this group
// is in flight or that the planner found nothing to do; failures are thrown.
QCoro::Task<bool> GroupEngine::sendCommitWithRetry(GroupRecord group, Planner planner)
{
    const std::shared_ptr<ClientTables> tables = m_tables;
    // The insertion both tests and sets the mark, with no suspension in between. A second sender
    // for the same group gets false at once instead of waiting.
    if (!tables->commitsInFlight.insert(group.id).second)
        co_return false;
    // Holds a failure until the in-flight mark has been removed. If the mark stayed, later sends
    // for this group would return false and its tasks would skip settling.
    std::exception_ptr error;
    bool sent = false;
    try {
        for (int attempt = 0;; ++attempt) {
            // The attempts count from 0, so with a limit of 3, for example, three commits may be
            // posted and the fourth pass throws.
            if (attempt == kCommitAttempts)
                throw EpochRaceLost(group.id, kCommitAttempts);
            // While the mark is set, withCommitFeed leaves pending commits alone, so the sender
            // has to settle a leftover one itself before it plans another.
            co_await reconcilePendingCommit(group);
            // Applies the waiting commits until the feed is empty, since a commit planned on an
            // old epoch would lose the race.
            QueueTask drain = [](CommitFeed &feed) -> QCoro::Task<qint64> {
                qint64 applied = 0;
                while (co_await feed.next())
                    ++applied;
                co_return applied;
            };
            co_await runInGroupQueue(group, std::move(drain));
            // Planned anew in each round, because a commit built for a lost epoch cannot be posted
            // again.
            const std::optional<CommitPlan> plan = co_await planner();
            if (!plan)
                break;
            // Carries the failure out of the handler, as the clean-up below has to use co_await.
            std::exception_ptr postFailure;
            try {
                co_await m_groupsApi.postCommit(group.id, *plan);
            } catch (...) {
                postFailure = std::current_exception();
            }
            if (!postFailure) {
                // Looked up again after the request: the merge is skipped if nothing is pending
                // any more, and the send still counts as done.
                if (co_await m_client.pendingCommit(group.mlsGroupId))
                    co_await m_client.mergePendingCommit(group.mlsGroupId);
                sent = true;
                break;
            }
            bool epochTaken = false;
            bool refused = false;
            try {
                std::rethrow_exception(postFailure);
            } catch (const EpochTaken &) {
                epochTaken = true;
            } catch (const ApiException &failure) {
                refused = isDefiniteRefusal(failure);
            } catch (...) {
                // Neither kind: the failure passes on below.
            }
            // The pending commit is dropped only when it is certain that the server did not take
            // it. After a lost connection or a 500 it stays, and settlePendingCommit later
            // compares it with the server's history.
            if ((epochTaken || refused) && co_await m_client.pendingCommit(group.mlsGroupId))
                co_await m_client.clearPendingCommit(group.mlsGroupId);
            // A lost race goes round again with a new plan; other failures leave the loop here.
            if (!epochTaken)
                std::rethrow_exception(postFailure);
        }
    } catch (...) {
        error = std::current_exception();
    }
    tables->commitsInFlight.erase(group.id);
    if (error)
        std::rethrow_exception(error);
    co_return sent;
}

QCoro::Task<bool> GroupEngine::keyUpdateDue(GroupRecord group, QList<QByteArray> localGroups)
{
    // The native state answers only for groups it holds; one whose invitation this device has
    // not taken yet has no keys here to update.
    if (!localGroups.contains(group.mlsGroupId))
        co_return false;
    const qint64 last = qint64(co_await m_client.lastSelfUpdateAt(group.mlsGroupId));
    // A time of 0 counts as due at once. Otherwise the update is due as soon as the full interval
    // has passed, the exact millisecond included.
    co_return last == 0 || QDateTime::currentMSecsSinceEpoch() - last >= kKeyUpdateIntervalMs;
}

// The planner here always gives a plan, so a result of false means that another commit of the
// group was in flight.
QCoro::Task<bool> GroupEngine::rotateKeys(GroupRecord group)
{
    Planner planner = [this, group]() -> QCoro::Task<std::optional<CommitPlan>> {
        const CommitResult update = co_await m_client.selfUpdateCommit(group.mlsGroupId);
        CommitPlan plan;
        plan.commit = update.commit;
        plan.epoch = qint64(update.epoch);
        co_return plan;
    };
    std::optional<ApiException> refusal;
    try {
        co_return co_await sendCommitWithRetry(group, std::move(planner));
    } catch (const ApiException &failure) {
        // Only a settled refusal is turned into RotationRefused, which names the group. Transient
        // errors, lost races and network failures reach the caller as they are.
        if (!isDefiniteRefusal(failure))
            throw;
        refusal = failure;
    }
    throw RotationRefused(group.id, *refusal);
}

// One package that does not pass fails the whole batch, so the caller never gets a partial list.
// Identities remembered for earlier packages of the batch are kept even then.
QCoro::Task<QList<VerifiedKeyPackage>>
GroupEngine::verifyClaimedPackages(ClaimedKeyPackages packages, QString userId)
{
    QList<VerifiedKeyPackage> verified;
    for (const ClaimedKeyPackage &package : packages) {
        // Without the device's key there is nothing a statement could be tied to.
        if (!package.deviceSignatureKey)
            throw ImpostorDevice(package.deviceId, IdentityVerdict::silent);
        // All three parts are needed for a check; a statement with one of them absent is treated
        // like no statement.
        if (package.identityPublicKey && package.identitySignature && package.identityGeneration) {
            // The trusted identity is read again for each package, so a user's second device is
            // checked against what was remembered for the first.
            const IdentityVerdict verdict = co_await checkIdentityStatement(
                package.deviceId, *package.deviceSignatureKey, *package.identityGeneration,
                *package.identityPublicKey, *package.identitySignature, userId,
                m_identityStore.trustedIdentityOf(userId), m_verify);
            if (verdict != IdentityVerdict::trusted)
                throw ImpostorDevice(package.deviceId, verdict);
            co_await m_identityStore.remember(userId, package.deviceId, package.deviceSignatureKey,
                                              *package.identityGeneration,
                                              *package.identityPublicKey);
        } else if (m_identityStore.trustedIdentityOf(userId).identityKey) {
            // Once an identity key is known for the user, a package without a complete statement
            // is refused as forged. While none is known, such a package is accepted on its device
            // key.
            throw ImpostorDevice(package.deviceId, IdentityVerdict::forged);
        }
        verified.append(
            {package.deviceId, package.isLastResort, package.payload, *package.deviceSignatureKey});
    }
    co_return verified;
}

QCoro::Task<QList<VerifiedKeyPackage>> GroupEngine::claimPeerPackages(QString userId)
{
    const ClaimedKeyPackages claimed = co_await m_devicesApi.claimDeviceKeyPackages(userId);
    // An empty claim is an error here, since the person could not be added. For this account's own
    // devices an empty list is acceptable.
    if (claimed.isEmpty())
        throw noKeyPackagesError();
    co_return co_await verifyClaimedPackages(claimed, userId);
}

// Failures are swallowed because callers use this while they hold another error, which must stay
// the one that is reported.
QCoro::Task<void> GroupEngine::discardLocalGroup(QByteArray mlsGroupId)
{
    try {
        co_await m_client.forgetGroup(std::move(mlsGroupId));
    } catch (...) {
        // May not exist here after an early failure; what stays is discarded as an orphan later.
    }
}

QCoro::Task<void> GroupEngine::leaveGroup(GroupRecord group)
{
    // The server goes first: if it refuses, the exception leaves the local group and its keys in
    // place.
    co_await m_groupsApi.leaveGroup(group.id);
    co_await discardLocalGroup(group.mlsGroupId);
}

// Other devices of this account are a welcome extra, so a failed request gives an empty list and
// the chat is created without them. A package that fails verification still throws.
QCoro::Task<QList<VerifiedKeyPackage>> GroupEngine::ownOtherDevicePackages()
{
    ClaimedKeyPackages claimed;
    try {
        // The last argument asks for an empty list on a server without the route, so that no
        // single package of an arbitrary own device is claimed.
        claimed = co_await m_devicesApi.claimDeviceKeyPackages(m_ownUserId, std::nullopt, true);
    } catch (const ApiException &) {
        co_return QList<VerifiedKeyPackage>();
    }
    co_return co_await verifyClaimedPackages(std::move(claimed), m_ownUserId);
}

// Builds the group locally, offers its first commit to the server and merges that commit only
// after the server has accepted it. On failure the local group is discarded unless keepLocal asks
// to keep it, and the original error is thrown again.
QCoro::Task<GroupRecord> GroupEngine::createWith(NewGroup body, QList<VerifiedKeyPackage> packages,
                                                 std::function<bool(std::exception_ptr)> keepLocal)
{
    // Stands outside the try block: if this fails there is no id yet and nothing to discard.
    const QByteArray mlsGroupId = co_await m_client.createGroup();
    std::exception_ptr error;
    try {
        body.mlsGroupId = mlsGroupId;
        if (packages.isEmpty()) {
            // A notes chat of a single device: its first commit only renews its own keys.
            const CommitResult commit = co_await m_client.selfUpdateCommit(mlsGroupId);
            body.epoch = qint64(commit.epoch);
            body.commit = commit.commit;
        } else {
            // A group just created has no other members whose keys would have to be passed.
            QList<QByteArray> noMembers;
            const NewMembersCommit commit =
                co_await commitAddVerified(mlsGroupId, packages, std::move(noMembers));
            body.epoch = qint64(commit.epoch);
            body.commit = commit.commit;
            // One commit yields one welcome, which is listed once for each added device.
            for (const auto &package : packages)
                body.welcomes.append({package.deviceId, commit.welcome});
        }
        GroupRecord created = co_await m_groupsApi.createGroup(std::move(body));
        co_await m_client.mergePendingCommit(mlsGroupId);
        co_return created;
    } catch (...) {
        error = std::current_exception();
    }
    // An empty function counts as a refusal to keep. The test stands after the handler because
    // discarding needs co_await.
    if (!keepLocal || !keepLocal(error))
        co_await discardLocalGroup(mlsGroupId);
    std::rethrow_exception(error);
}

QCoro::Task<GroupRecord> GroupEngine::createGroupChat(std::optional<QString> name,
                                                      QStringList userIds)
{
    // Checked before any claim, so that a call without people uses up no one's key packages.
    if (userIds.isEmpty())
        throw std::invalid_argument("группа без собеседников");
    QList<VerifiedKeyPackage> packages;
    // People are claimed one after another. A failure for one of them ends the call before a local
    // group exists.
    for (const QString &userId : userIds)
        packages.append(co_await claimPeerPackages(userId));
    packages.append(co_await ownOtherDevicePackages());
    NewGroup body;
    body.name = std::move(name);
    std::function<bool(std::exception_ptr)> neverKeep;
    co_return co_await createWith(std::move(body), std::move(packages), std::move(neverKeep));
}

QCoro::Task<GroupRecord> GroupEngine::createSoloChat(std::optional<QString> name)
{
    QList<VerifiedKeyPackage> packages = co_await ownOtherDevicePackages();
    NewGroup body;
    body.isSolo = true;
    body.name = std::move(name);
    // After a server or network failure the chat may exist although the reply was lost. The local
    // group then holds keys that are still needed, and settleFreshSoloGroup can settle its commit
    // later.
    std::function<bool(std::exception_ptr)> keepLocal = isServerOrNetworkFailure;
    co_return co_await createWith(std::move(body), std::move(packages), std::move(keepLocal));
}

QCoro::Task<DirectChatResult> GroupEngine::createDirectChat(QString userId)
{
    QList<VerifiedKeyPackage> packages = co_await claimPeerPackages(userId);
    // Worked out before the own devices are appended, so it speaks of the other person's packages
    // alone.
    const bool lastResortUsed = std::any_of(
        packages.begin(), packages.end(), [](const auto &package) { return package.isLastResort; });
    packages.append(co_await ownOtherDevicePackages());
    NewGroup body;
    body.isDirect = true;
    std::optional<QString> existing;
    try {
        std::function<bool(std::exception_ptr)> neverKeep;
        GroupRecord created =
            co_await createWith(std::move(body), std::move(packages), std::move(neverKeep));
        co_return DirectChatResult{std::move(created), true, lastResortUsed};
    } catch (const DirectChatExists &exists) {
        // By now createWith has discarded the local group, so the chat already on the server is
        // opened in its place after the handler.
        existing = exists.groupId;
    }
    GroupRecord reopened = co_await openExistingDirectChat(*existing);
    co_return DirectChatResult{std::move(reopened), false, false};
}

QCoro::Task<GroupRecord> GroupEngine::openExistingDirectChat(QString groupId)
{
    try {
        co_return co_await m_groupsApi.getGroup(std::move(groupId));
    } catch (const ApiException &failure) {
        // Only 404 gets the special meaning below; other statuses are passed on unchanged.
        if (failure.status != 404)
            throw;
    }
    // The chat exists, but its other person has not added this account back yet.
    throw ApiException(QStringLiteral("Ждём, пока собеседник вернёт вас в чат"), 409);
}

// Gives an existing solo chat a new MLS group: the chat id stays, while the group id, epoch and
// commit sent to the server are new. The first commit renews this device's keys and adds no one.
QCoro::Task<GroupRecord> GroupEngine::resettleSoloChat(QString chatId)
{
    const QByteArray mlsGroupId = co_await m_client.createGroup();
    std::exception_ptr error;
    try {
        const CommitResult commit = co_await m_client.selfUpdateCommit(mlsGroupId);
        GroupRecord resettled = co_await m_groupsApi.resettleGroup(
            std::move(chatId), commit.commit, qint64(commit.epoch), mlsGroupId);
        co_await m_client.mergePendingCommit(mlsGroupId);
        co_return resettled;
    } catch (...) {
        error = std::current_exception();
    }
    // As in createSoloChat, the local group is kept when the server may have accepted it without
    // the reply arriving.
    if (!isServerOrNetworkFailure(error))
        co_await discardLocalGroup(mlsGroupId);
    std::rethrow_exception(error);
}

QCoro::Task<void> GroupEngine::settleFreshSoloGroup(GroupRecord group)
{
    // A sender that is still at work settles its own commit; clearing it from here would pull it
    // away in the middle of the request.
    if (m_tables->commitsInFlight.count(group.id))
        co_return;
    const std::uint64_t epoch = co_await m_client.epochOf(group.mlsGroupId);
    // A new MLS group starts at epoch 0 and leaves it with its first merged commit. At 0 that
    // first commit may still be waiting for its outcome, while a later epoch means it was settled.
    if (epoch == 0)
        co_await reconcilePendingCommit(std::move(group));
}

QCoro::Task<InviteResult> GroupEngine::processInvitesQueued()
{
    const std::shared_ptr<ClientTables> tables = m_tables;
    std::function<QCoro::Task<InviteResult>()> job = [this, tables] { return processInvites(); };
    // Passes over the invitations share one key, unlike group tasks, which are queued by group id.
    return tables->inviteQueue.run<InviteResult>(kInviteQueueKey, std::move(job));
}

// Handles each invitation on its own, so one that fails is noted in the result while the rest go
// on. Only a failure to fetch the list ends the whole pass.
QCoro::Task<InviteResult> GroupEngine::processInvites()
{
    InviteResult result;
    const QList<GroupInvite> invites = co_await m_groupsApi.listInvites();
    for (const GroupInvite &invite : invites) {
        std::exception_ptr error;
        try {
            result.joined.append(co_await openInvite(invite));
            continue;
        } catch (...) {
            error = std::current_exception();
        }
        bool spent = false;
        try {
            std::rethrow_exception(error);
        } catch (const CoreError &failure) {
            // With either reason the welcome cannot be opened on this device again, so it is
            // acknowledged. Left on the list, it would fail in the same way at each pass.
            spent = failure.reason == CoreErrorReason::welcomeAlreadyUsed ||
                    failure.reason == CoreErrorReason::noMatchingKeyPackage;
        } catch (...) {
            // Not spent: the failure is kept in the result below.
        }
        if (spent) {
            try {
                co_await m_groupsApi.ackInvite(invite.id);
            } catch (...) {
                // The invite stays listed and is acknowledged at the next pass.
            }
        }
        // Spent invitations are reported too, since the group was not joined through them.
        result.failures.append({invite.groupId, error});
    }
    co_return result;
}

QCoro::Task<GroupRecord> GroupEngine::openInvite(GroupInvite invite)
{
    const GroupRecord group = co_await m_groupsApi.getGroup(invite.groupId);
    const QList<QByteArray> local = co_await m_client.groupIds();
    if (!containsBytes(local, group.mlsGroupId)) {
        // The real group id is known only after joining, so the comparison with the server's
        // record has to follow. On a mismatch the joined group is dropped and the invitation is
        // not acknowledged.
        const QByteArray joined = co_await m_client.joinFromWelcome(invite.payload);
        if (joined != group.mlsGroupId) {
            co_await discardLocalGroup(joined);
            throw GroupIdentityMismatch(invite.groupId);
        }
        // Acknowledged after the join, as the invitation is what lets this device in. If this call
        // fails, the next pass finds the group held locally and comes to the branch below.
        co_await m_groupsApi.ackInvite(invite.id);
        co_await findExtraLeaves(group);
        co_return group;
    }
    // For an invitation at epoch 5, a local group at 3 is behind and rejoins from the welcome. One
    // at 5 or later is left as it is, and the invitation is just acknowledged.
    if (qint64(co_await m_client.epochOf(group.mlsGroupId)) < invite.epoch)
        co_await m_client.rejoinFromWelcome(group.mlsGroupId, invite.payload);
    co_await m_groupsApi.ackInvite(invite.id);
    co_return group;
}

// The caller must pass the complete list of groups: whatever is absent from it is discarded, and
// an empty list discards all local groups.
QCoro::Task<int> GroupEngine::removeOrphanGroups(QList<GroupRecord> groups)
{
    QList<QByteArray> listed;
    for (const auto &group : groups)
        listed.append(group.mlsGroupId);
    int dropped = 0;
    const QList<QByteArray> localGroups = co_await m_client.groupIds();
    for (const QByteArray &local : localGroups) {
        if (containsBytes(listed, local))
            continue;
        co_await discardLocalGroup(local);
        // Counts the groups it tried to discard, because discardLocalGroup does not report a
        // failure.
        ++dropped;
    }
    co_return dropped;
}

// Compares the keys in the group's tree with those the server's record accounts for. With leaves
// A, B, C and D, own key A, member B and pending removal C, the result is D.
QCoro::Task<QList<QByteArray>> GroupEngine::findExtraLeaves(GroupRecord group)
{
    QList<QByteArray> leaves;
    QByteArray ownKey;
    try {
        leaves = co_await m_client.leavesOf(group.mlsGroupId);
        ownKey = co_await m_client.signaturePublicKey();
    } catch (...) {
        // Only a report: a tree that does not read now is looked at on the next join.
        co_return QList<QByteArray>();
    }
    QList<QByteArray> known{ownKey};
    for (const auto &member : group.members)
        known.append(member.signaturePublicKey);
    // Devices waiting to be removed still have their leaf until the commit that takes it out, so
    // they are not extra.
    for (const auto &member : group.pendingRemovals)
        known.append(member.signaturePublicKey);
    QList<QByteArray> extra;
    for (const QByteArray &leaf : leaves) {
        if (!containsBytes(known, leaf))
            extra.append(leaf);
    }
    if (!extra.isEmpty()) {
        co_await m_errorRing.reportError(
            QStringLiteral("в дереве %1 лишних листьев: %2; в составе %3, на вынос %4")
                .arg(group.id)
                .arg(extra.size())
                .arg(group.members.size())
                .arg(group.pendingRemovals.size()),
            CrashSource::composition);
        // A leaf nobody accounts for can read the group; the user must learn of it.
        if (onExtraLeaves)
            onExtraLeaves(group, int(extra.size()));
    }
    co_return extra;
}

// Goes through the removals the server has asked for and sends at most one kind of change per
// call, additions before removals. The result tells whether a commit was sent.
QCoro::Task<bool> GroupEngine::reconcileMembers(GroupRecord group)
{
    co_await findExtraLeaves(group);
    QList<MemberRecord> readd;
    QList<MemberRecord> remove;
    for (const MemberRecord &member : group.pendingRemovals) {
        const IdentityVerdict verdict = co_await pendingRemovalVerdict(
            member, m_identityStore.trustedIdentityOf(member.userId), m_verify);
        // A trusted device is added back, and one with a changed identity is left alone, neither
        // added nor removed. Any other verdict leads to removal.
        if (verdict == IdentityVerdict::trusted)
            readd.append(member);
        else if (verdict != IdentityVerdict::changed)
            remove.append(member);
    }
    if (!readd.isEmpty()) {
        QList<DeviceToAdd> devices;
        for (const auto &member : readd)
            devices.append({member.deviceId, member.userId});
        bool added = false;
        try {
            added = co_await addDevices(group, devices);
        } catch (const ApiException &) {
            // Refused or unreachable: the members stay out until the next reconcile adds them.
            added = false;
        }
        if (added) {
            // Identities are remembered only once the addition has been sent, so a refused commit
            // leaves the store untouched.
            for (const auto &member : readd) {
                if (member.identityPublicKey && member.identityGeneration)
                    co_await m_identityStore.remember(
                        member.userId, member.deviceId, member.deviceSignatureKey,
                        *member.identityGeneration, *member.identityPublicKey);
            }
            // Removals found in the same pass are not sent now; they are taken up by a later
            // reconcile if the server still lists them.
            co_return true;
        }
    }
    if (!remove.isEmpty())
        co_return co_await removeLeaves(group, remove);
    co_return false;
}

// Turns the native report of a differing leaf key into ImpostorDevice, while other core errors
// pass through unchanged.
QCoro::Task<NewMembersCommit> GroupEngine::commitAddVerified(QByteArray mlsGroupId,
                                                             QList<VerifiedKeyPackage> packages,
                                                             QList<QByteArray> memberKeys)
{
    QList<KeyPackageInput> inputs = toNativeKeyPackages(packages);
    std::optional<NewMembersCommit> commit;
    bool foreignLeaf = false;
    try {
        commit = co_await m_client.commitAdd(mlsGroupId, std::move(inputs), std::move(memberKeys));
    } catch (const CoreError &error) {
        if (error.reason != CoreErrorReason::signatureKeyDiffers)
            throw;
        foreignLeaf = true;
    }
    // A package whose leaf is not the key its statement vouches for would put an unvouched
    // device into the group.
    if (foreignLeaf) {
        // The error names the devices of the whole batch, joined by commas, and not just one of
        // them.
        QStringList ids;
        for (const auto &package : packages)
            ids.append(package.deviceId);
        throw ImpostorDevice(ids.join(QStringLiteral(", ")), IdentityVerdict::forged);
    }
    co_return std::move(*commit);
}

QCoro::Task<std::optional<CommitPlan>> GroupEngine::planAdd(GroupRecord group,
                                                            QList<VerifiedKeyPackage> packages)
{
    // No plan makes sendCommitWithRetry stop and return false, so no empty commit is posted.
    if (packages.isEmpty())
        co_return std::nullopt;
    QList<QByteArray> memberKeys;
    for (const auto &member : group.members)
        memberKeys.append(member.signaturePublicKey);
    const NewMembersCommit commit =
        co_await commitAddVerified(group.mlsGroupId, packages, std::move(memberKeys));
    CommitPlan plan;
    plan.commit = commit.commit;
    plan.epoch = qint64(commit.epoch);
    // Both lists get one entry per package in the same order, and each device receives the same
    // welcome.
    for (const auto &package : packages) {
        plan.addedDeviceIds.append(package.deviceId);
        plan.welcomes.append({package.deviceId, commit.welcome});
    }
    co_return plan;
}

QCoro::Task<bool> GroupEngine::addDevices(GroupRecord group, QList<DeviceToAdd> devices)
{
    if (devices.isEmpty())
        co_return false;
    Planner planner = [this, group, devices]() -> QCoro::Task<std::optional<CommitPlan>> {
        // Members are read again at each attempt, since the commit that won the last race may have
        // added some of these devices.
        const GroupRecord fresh = co_await m_groupsApi.getGroup(group.id);
        QStringList members;
        for (const auto &member : fresh.members)
            members.append(member.deviceId);
        QStringList users;
        QMap<QString, QStringList> wanted;
        for (const auto &device : devices) {
            // Skips devices already in the group and repeated entries. Given d1, d1 and d2 with d2
            // a member, only d1 is claimed.
            if (members.contains(device.deviceId) ||
                wanted[device.userId].contains(device.deviceId))
                continue;
            if (!users.contains(device.userId))
                users.append(device.userId);
            wanted[device.userId].append(device.deviceId);
        }
        QList<VerifiedKeyPackage> packages;
        for (const QString &userId : users) {
            const std::optional<QStringList> ids = wanted[userId];
            const ClaimedKeyPackages claimed =
                co_await m_devicesApi.claimDeviceKeyPackages(userId, ids);
            ClaimedKeyPackages requested;
            // The fallback route may return a package of a device that was not requested, and such
            // a package must not get into the commit.
            for (const auto &package : claimed) {
                if (ids->contains(package.deviceId))
                    requested.append(package);
            }
            packages.append(co_await verifyClaimedPackages(requested, userId));
        }
        co_return co_await planAdd(fresh, packages);
    };
    const bool sent = co_await sendCommitWithRetry(group, std::move(planner));
    // Told only after the server has accepted the commit, and the callback may be unset.
    if (sent && onGroupChanged)
        onGroupChanged(group);
    co_return sent;
}

// Runs once per attempt, so a person whom another device added in the meantime is noticed on the
// retry.
QCoro::Task<std::optional<CommitPlan>> GroupEngine::addPeoplePlan(GroupRecord group,
                                                                  QStringList userIds)
{
    const GroupRecord fresh = co_await m_groupsApi.getGroup(group.id);
    // Comes before the claims, so that a person already present costs no one a key package.
    for (const auto &member : fresh.members) {
        if (userIds.contains(member.userId))
            throw AlreadyInGroup(member.displayName);
    }
    QList<VerifiedKeyPackage> packages;
    for (const QString &userId : userIds)
        packages.append(co_await claimPeerPackages(userId));
    co_return co_await planAdd(fresh, packages);
}

QCoro::Task<bool> GroupEngine::addMembers(GroupRecord group, QStringList userIds)
{
    if (userIds.isEmpty())
        co_return false;
    // The lambda only starts addPeoplePlan, which takes its arguments by value and so keeps its
    // own copies across suspensions.
    Planner planner = [this, group, userIds] { return addPeoplePlan(group, userIds); };
    const bool sent = co_await sendCommitWithRetry(group, std::move(planner));
    if (sent && onGroupChanged)
        onGroupChanged(group);
    co_return sent;
}

QCoro::Task<bool> GroupEngine::removeLeaves(GroupRecord group, QList<MemberRecord> members)
{
    if (members.isEmpty())
        co_return false;
    Planner planner = [this, group, members]() -> QCoro::Task<std::optional<CommitPlan>> {
        QList<QByteArray> leaves;
        CommitPlan plan;
        for (const auto &member : members) {
            // The native side finds a leaf by its signature key, while the server is told the
            // device id, so both are gathered from the same member.
            leaves.append(member.signaturePublicKey);
            plan.removedDeviceIds.append(member.deviceId);
        }
        // Built again on each attempt from the same list of members, but on the epoch the group
        // has reached by then.
        const CommitResult commit = co_await m_client.commitRemove(group.mlsGroupId, leaves);
        plan.commit = commit.commit;
        plan.epoch = qint64(commit.epoch);
        co_return plan;
    };
    co_return co_await sendCommitWithRetry(group, std::move(planner));
}

} // namespace kiveta

// Groups of several accounts and devices against the real backend with real native cores:
// creation and invites, messages, removal, racing commits, a commit whose reply was lost, the
// ratchet-tree check and the identity checks of claimed key packages.

#include "app/bridge/core_errors.h"
#include "app/bridge/core_functions.h"
#include "app/core/task_helpers.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/member_keys.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::drainCommits;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

namespace {

// Drives the engines of several test people against one backend, running each coroutine to its end
// through `runTask`, and compares what a device's native core holds with what the server reports.
// A device moves forward only when the test makes it process invites, drain commits or send
// something, so the order of those calls is part of each scenario. The `GroupRecord` from the
// creating call is kept as a snapshot: its ids stay valid, but its member list does not follow
// later commits, so tests that need current membership fetch the group again.
class GroupEngineTest : public ::testing::Test
{
protected:
    // Asks the device's own core, not the server, so equal values for two devices show that both
    // have merged the same number of commits.
    static std::uint64_t epochOf(TestDevice &device, const GroupRecord &group)
    {
        return runTask(device.mls().epochOf(group.mlsGroupId));
    }

    // A decryption failure leaves `runTask` as an exception, which lets tests wrap this call in
    // `EXPECT_THROW` to prove that a reader has no keys for a message.
    static QByteArray readMessage(TestDevice &reader, const GroupRecord &group,
                                  const EncryptedMessage &message)
    {
        return runTask(reader.mls().decrypt(group.mlsGroupId, message.ciphertext, QString()))
            .plaintext;
    }

    // The user must be in the record's list, because the search result is dereferenced directly.
    // With several devices of one account the first match wins. The reference points into `group`,
    // so it must not outlive that record.
    static const MemberRecord &memberOf(const GroupRecord &group, const QString &userId)
    {
        return *std::find_if(group.members.begin(), group.members.end(),
                             [&](const MemberRecord &m) { return m.userId == userId; });
    }

    // As a fixture member it is constructed before the test body runs and outlives the people and
    // devices declared inside it.
    kiveta::testing::BackendFixture backend;
};

} // namespace

TEST_F(GroupEngineTest, ThreePeopleShareAGroupUntilOneIsRemoved)
{
    TestPerson anna(backend), boris(backend), carol(backend);
    const GroupRecord group = runTask(anna.device().engine().createGroupChat(
        QStringLiteral("Поход"), {boris.userId(), carol.userId()}));
    // Members are counted per device, not per account; here each of the three people has one
    // device.
    ASSERT_EQ(group.members.size(), 3);

    for (TestPerson *person : {&boris, &carol}) {
        const InviteResult invites = runTask(person->device().engine().processInvitesQueued());
        EXPECT_TRUE(invites.failures.isEmpty());
        ASSERT_EQ(invites.joined.size(), 1);
        EXPECT_EQ(invites.joined[0].id, group.id);
        EXPECT_EQ(epochOf(person->device(), group), epochOf(anna.device(), group));
        // A second pass finds nothing, so joining also acknowledged the invite and it is not
        // offered again.
        EXPECT_TRUE(runTask(person->device().engine().processInvites()).joined.isEmpty());
    }
    // Creating the group pinned the identities of the people added; Boris pinned nobody yet, and
    // every member's leaf is vouched for or unproven, none broken.
    EXPECT_TRUE(anna.device().identities().trustedIdentityKeyOf(boris.userId()));
    SignatureCheck verify = verifySignature;
    for (TestPerson *person : {&anna, &boris}) {
        const auto keys = runTask(verifiedMemberKeys(group, person->device().mls(),
                                                     GroupsApi(person->device().client()),
                                                     person->device().identities(), verify));
        // The map is keyed by device id and covers the reader's own leaf too, hence three entries
        // for both Anna and Boris.
        EXPECT_EQ(keys.size(), 3);
        EXPECT_EQ(keys.value(memberOf(group, carol.userId()).deviceId),
                  memberOf(group, carol.userId()).signaturePublicKey);
    }

    const EncryptedMessage hello =
        runTask(anna.device().mls().encrypt(group.mlsGroupId, "Встречаемся в 7"));
    EXPECT_EQ(readMessage(boris.device(), group, hello), "Встречаемся в 7");
    EXPECT_EQ(readMessage(carol.device(), group, hello), "Встречаемся в 7");

    EXPECT_TRUE(
        runTask(anna.device().engine().removeLeaves(group, {memberOf(group, carol.userId())})));
    // Exactly one commit is waiting for Boris, the removal. The commit that created the group was
    // already contained in the welcome he joined from, so it is not replayed.
    EXPECT_EQ(drainCommits(boris.device(), group), 1);
    EXPECT_EQ(epochOf(boris.device(), group), epochOf(anna.device(), group));
    // Boris, not Anna, writes this message: that Anna can read it shows he really moved to the
    // keys of the epoch after the removal. Carol never got those keys, so her core must refuse it.
    const EncryptedMessage secret =
        runTask(boris.device().mls().encrypt(group.mlsGroupId, "без Карины"));
    EXPECT_EQ(readMessage(anna.device(), group, secret), "без Карины");
    EXPECT_THROW(readMessage(carol.device(), group, secret), CoreError);
    const GroupRecord after = runTask(GroupsApi(anna.device().client()).getGroup(group.id));
    EXPECT_EQ(after.members.size(), 2);

    // Carol's copy is an orphan now: the server no longer lists it for her.
    EXPECT_EQ(runTask(carol.device().engine().removeOrphanGroups({})), 1);
    // This cleanup has to come after Carol's failed read above. With her local group already gone,
    // that read would fail for lack of a group and prove nothing about the keys.
    EXPECT_TRUE(runTask(carol.device().mls().groupIds()).isEmpty());
}

TEST_F(GroupEngineTest, RacingCommitsSettleInOneEpochAndALostReplyIsReconciled)
{
    TestPerson anna(backend), boris(backend);
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    runTask(boris.device().engine().processInvites());
    const std::uint64_t start = epochOf(anna.device(), group);

    // Both rotate their keys for the same epoch at once; the loser catches up and retries.
    std::vector<QCoro::Task<void>> both;
    int sent = 0;
    for (TestPerson *person : {&anna, &boris}) {
        // The lambda captures nothing on purpose. The closure is a temporary that dies at the end
        // of this statement while the coroutine goes on, so captures would dangle; parameters are
        // kept in the coroutine frame, and the two references point at objects that outlive
        // `whenAll`.
        both.push_back([](GroupEngine &engine, GroupRecord g, int &count) -> QCoro::Task<void> {
            // The right side of `+=` is evaluated before `count` is read, so an increment made by
            // the other coroutine during the await is not lost.
            count += co_await engine.rotateKeys(g) ? 1 : 0;
        }(person->device().engine(), group, sent));
    }
    runTask(whenAll(std::move(both)));
    EXPECT_EQ(sent, 2);
    // Which device won is not known, and the winner has not yet seen the loser's later commit, so
    // both are drained before comparing.
    drainCommits(anna.device(), group);
    drainCommits(boris.device(), group);
    // Both rotations count: with a start of 1, the winner's commit makes epoch 2 and the loser's
    // repeated one makes epoch 3. A result of `start + 1` would mean that one rotation was lost.
    EXPECT_EQ(epochOf(anna.device(), group), start + 2);
    EXPECT_EQ(epochOf(boris.device(), group), start + 2);
    EXPECT_FALSE(runTask(anna.device().mls().pendingCommit(group.mlsGroupId)));
    EXPECT_FALSE(runTask(boris.device().mls().pendingCommit(group.mlsGroupId)));

    // A second commit of the same group while one is in flight is not even planned.
    bool planned = false;
    GroupEngine::Planner never = [&planned]() -> QCoro::Task<std::optional<CommitPlan>> {
        planned = true;
        co_return std::nullopt;
    };
    // This planner runs inside the outer send, while the group is marked as in flight. The inner
    // send must therefore return false at once; if it waited for its turn instead, the outer send
    // would wait for it in turn and neither would finish.
    GroupEngine::Planner slow = [&]() -> QCoro::Task<std::optional<CommitPlan>> {
        EXPECT_FALSE(co_await anna.device().engine().sendCommitWithRetry(group, never));
        co_return std::nullopt;
    };
    // The outer send is false for the other reason: its planner gave no plan, so there was nothing
    // to send.
    EXPECT_FALSE(runTask(anna.device().engine().sendCommitWithRetry(group, slow)));
    EXPECT_FALSE(planned);

    // The server stored Anna's commit but the reply never came: the next queued task merges it
    // instead of stalling on it.
    const CommitResult update = runTask(anna.device().mls().selfUpdateCommit(group.mlsGroupId));
    CommitPlan plan;
    plan.commit = update.commit;
    plan.epoch = qint64(update.epoch);
    // Posting through the API directly bypasses the engine, so the server has the commit while
    // Anna's core still holds it as pending, just as after a lost reply.
    runTask(GroupsApi(anna.device().client()).postCommit(group.id, plan));
    // Zero, because Anna's own commit is merged from the pending state before the feed is read,
    // and is not handed out as a commit to process.
    EXPECT_EQ(drainCommits(anna.device(), group), 0);
    // `update.epoch` is the epoch the commit leads to, not the one it was made in; the plan sent
    // to the server carries the same number.
    EXPECT_EQ(epochOf(anna.device(), group), update.epoch);
    EXPECT_FALSE(runTask(anna.device().mls().pendingCommit(group.mlsGroupId)));
    EXPECT_EQ(drainCommits(boris.device(), group), 1);
    const EncryptedMessage check =
        runTask(boris.device().mls().encrypt(group.mlsGroupId, "всё сошлось"));
    EXPECT_EQ(readMessage(anna.device(), group, check), "всё сошлось");
}

TEST_F(GroupEngineTest, EpochConflictsEndAfterFiveAttempts)
{
    TestPerson anna(backend), boris(backend);
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    const std::uint64_t start = epochOf(anna.device(), group);
    int plans = 0;
    // Every plan is for an epoch the server already has.
    GroupEngine::Planner stale = [&]() -> QCoro::Task<std::optional<CommitPlan>> {
        // Counts how often the engine asks for a plan: a conflict must lead to a new plan, not to
        // the same commit being sent again.
        ++plans;
        const CommitResult update = co_await anna.device().mls().selfUpdateCommit(group.mlsGroupId);
        CommitPlan plan;
        plan.commit = update.commit;
        // A valid plan names the epoch after the current one. If the group is at 1, a good commit
        // would carry 2, while this one carries 1 and is refused as a conflict on each attempt.
        plan.epoch = qint64(start);
        co_return plan;
    };
    try {
        runTask(anna.device().engine().sendCommitWithRetry(group, stale));
        ADD_FAILURE() << "the race was not given up";
    } catch (const EpochRaceLost &lost) {
        // Matches `GroupEngine::kCommitAttempts`; changing that constant means changing this test
        // and its name.
        EXPECT_EQ(lost.times, 5);
    }
    EXPECT_EQ(plans, 5);
    // Giving up must also drop the last attempt's commit, or the group would be left with a
    // pending commit for an epoch it can never reach. The epoch itself stays where it was.
    EXPECT_FALSE(runTask(anna.device().mls().pendingCommit(group.mlsGroupId)));
    EXPECT_EQ(epochOf(anna.device(), group), start);
}

TEST_F(GroupEngineTest, UnaccountedLeavesAreReportedToTheUser)
{
    TestPerson anna(backend), boris(backend);
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    QList<int> reported;
    anna.device().engine().onExtraLeaves = [&](const GroupRecord &, int count) {
        reported.append(count);
    };
    EXPECT_TRUE(runTask(anna.device().engine().findExtraLeaves(group)).isEmpty());
    // A server that hides a member from the list does not hide its leaf.
    GroupRecord hiding = group;
    // Only the copy is altered. The tree still has two leaves: Anna's is her own device, and
    // Boris's now has no member to explain it, which leaves one.
    hiding.members.removeIf([&](const MemberRecord &m) { return m.userId == boris.userId(); });
    const QList<QByteArray> extra = runTask(anna.device().engine().findExtraLeaves(hiding));
    ASSERT_EQ(extra.size(), 1);
    EXPECT_EQ(extra[0], memberOf(group, boris.userId()).signaturePublicKey);
    // One entry also shows that the earlier check, which found nothing, did not call the callback
    // with zero.
    EXPECT_EQ(reported, QList<int>{1});
}

TEST_F(GroupEngineTest, ClaimedPackagesMustMatchThePinnedIdentity)
{
    TestPerson anna(backend), boris(backend);
    GroupEngine &engine = anna.device().engine();
    const ClaimedKeyPackage real =
        runTask(DevicesApi(anna.device().client()).claimKeyPackages(boris.userId()));
    // The genuine package has to be accepted first: the `changed` verdict further down needs a
    // known identity of Boris to differ from.
    ASSERT_EQ(runTask(engine.verifyClaimedPackages({real}, boris.userId())).size(), 1);

    const auto verdictOf = [&](ClaimedKeyPackage package) -> std::optional<IdentityVerdict> {
        try {
            runTask(engine.verifyClaimedPackages({package}, boris.userId()));
        } catch (const ImpostorDevice &impostor) {
            EXPECT_EQ(impostor.memberId, package.deviceId);
            return impostor.verdict;
        }
        // An accepted package gives no verdict, so a forgery that slips through fails the
        // comparisons below instead of passing unnoticed.
        return std::nullopt;
    };
    // Each variant copies the genuine package and breaks one aspect of it, so each verdict has a
    // single cause. Here the statement still vouches for the old device key, and the random one no
    // longer fits it.
    ClaimedKeyPackage otherKey = real;
    otherKey.deviceSignatureKey = kiveta::testing::randomKey();
    ClaimedKeyPackage noStatement = real;
    noStatement.identitySignature.reset();
    ClaimedKeyPackage noDeviceKey = real;
    noDeviceKey.deviceSignatureKey.reset();
    ClaimedKeyPackage otherIdentity = real;
    // This variant is consistent in itself: a new identity key correctly signs the same device,
    // generation, device key and user. Only the comparison with the identity already known for
    // Boris can tell it apart, so it is `changed` and not `forged`.
    const QByteArray impostorSecret = runTask(newSecretKey());
    otherIdentity.identityPublicKey = runTask(publicKeyOf(impostorSecret));
    otherIdentity.identitySignature = runTask(signWithKey(
        impostorSecret, identityStatementBytes(real.deviceId, *real.identityGeneration,
                                               *real.deviceSignatureKey, boris.userId())));
    EXPECT_EQ(verdictOf(otherKey), IdentityVerdict::forged);
    EXPECT_EQ(verdictOf(noStatement), IdentityVerdict::forged);
    EXPECT_EQ(verdictOf(noDeviceKey), IdentityVerdict::silent);
    EXPECT_EQ(verdictOf(otherIdentity), IdentityVerdict::changed);

    // The core refuses a package whose own leaf key is not the verified device key.
    MlsClient &mls = anna.device().mls();
    const QByteArray mlsGroupId = runTask(mls.createGroup());
    // The payload is genuine but is paired with a key that is not its leaf's, which tests the
    // core's own comparison apart from the engine's identity check.
    const QList<KeyPackageInput> foreign{{real.payload, kiveta::testing::randomKey()}};
    EXPECT_THROW(runTask(mls.commitAdd(mlsGroupId, foreign, {})), CoreError);
    // The refusal comes before anything is staged, so the group can still take another commit.
    EXPECT_FALSE(runTask(mls.pendingCommit(mlsGroupId)));
}

TEST_F(GroupEngineTest, InvitesJoinRejoinAndRefuseWelcomesThatAreNotForTheGroup)
{
    TestPerson anna(backend), boris(backend), carol(backend);
    GroupEngine &annaEngine = anna.device().engine();
    GroupEngine &borisEngine = boris.device().engine();
    const GroupRecord group = runTask(annaEngine.createGroupChat(std::nullopt, {boris.userId()}));
    ASSERT_EQ(runTask(borisEngine.processInvites()).joined.size(), 1);

    // Boris is removed and added again while he is away: his old state is behind the welcome's
    // epoch, so he rejoins from it.
    ASSERT_TRUE(runTask(annaEngine.removeLeaves(group, {memberOf(group, boris.userId())})));
    const QList<DeviceToAdd> borisDevice{{boris.device().device().id, boris.userId()}};
    // `group` still lists Boris from its creation, yet the first call adds him and the second
    // finds nothing to send, so the decision does not rest on the member list passed in. If
    // creation gave epoch 1, removal makes 2 and this add makes 3, while Boris's copy is still at
    // 1.
    ASSERT_TRUE(runTask(annaEngine.addDevices(group, borisDevice)));
    EXPECT_FALSE(runTask(annaEngine.addDevices(group, borisDevice)));
    const InviteResult rejoined = runTask(borisEngine.processInvites());
    ASSERT_EQ(rejoined.joined.size(), 1);
    EXPECT_EQ(epochOf(boris.device(), group), epochOf(anna.device(), group));
    const EncryptedMessage back =
        runTask(anna.device().mls().encrypt(group.mlsGroupId, "снова с нами"));
    EXPECT_EQ(readMessage(boris.device(), group, back), "снова с нами");

    // Welcomes the server relays wrongly: one made for Carol's key package, and one for a group
    // other than the one the server names.
    const auto sendWelcome = [&](const QString &userId, bool sameGroup) {
        MlsClient &mls = anna.device().mls();
        // The group is made in Anna's core directly and its commit is never merged, since only the
        // server's record and the welcome matter here.
        const QByteArray mlsGroupId = runTask(mls.createGroup());
        const auto packages = runTask(annaEngine.claimPeerPackages(userId));
        const NewMembersCommit commit =
            runTask(mls.commitAdd(mlsGroupId, toNativeKeyPackages(packages), {}));
        NewGroup body;
        body.mlsGroupId = sameGroup ? mlsGroupId : kiveta::testing::randomKey();
        body.epoch = qint64(commit.epoch);
        body.commit = commit.commit;
        // The welcome is addressed to Boris's device whatever `userId` says. With Carol's id it is
        // encrypted to a key package Boris does not hold, so he cannot open it.
        body.welcomes = {{boris.device().device().id, commit.welcome}};
        runTask(GroupsApi(anna.device().client()).createGroup(body));
    };
    sendWelcome(carol.userId(), true);
    sendWelcome(boris.userId(), false);
    // Created last, so that joining it shows that the two bad invites ahead of it do not stop the
    // pass.
    const GroupRecord fine = runTask(annaEngine.createGroupChat(std::nullopt, {boris.userId()}));
    const QList<QByteArray> before = runTask(boris.device().mls().groupIds());

    const InviteResult result = runTask(borisEngine.processInvitesQueued());
    ASSERT_EQ(result.joined.size(), 1);
    EXPECT_EQ(result.joined[0].id, fine.id);
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_THROW(std::rethrow_exception(result.failures[0].error), CoreError);
    // Boris can open this welcome, since it was made for his own package; it is refused because
    // the group inside has another id than the one the server named.
    EXPECT_THROW(std::rethrow_exception(result.failures[1].error), GroupIdentityMismatch);
    // The group Boris could not have joined is forgotten; the spent welcome is acknowledged,
    // the mismatched one is not.
    EXPECT_EQ(runTask(boris.device().mls().groupIds()).size(), before.size() + 1);
    const QList<GroupInvite> left = runTask(GroupsApi(boris.device().client()).listInvites());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].groupId, result.failures[1].groupId);
}

TEST_F(GroupEngineTest, RefusedCommitsDropThePendingCommitTransientFailuresKeepIt)
{
    TestPerson anna(backend), boris(backend);
    GroupEngine &engine = anna.device().engine();
    const GroupRecord group = runTask(engine.createGroupChat(std::nullopt, {boris.userId()}));
    runTask(boris.device().engine().processInvites());
    // Taken once and reused for the later `keyUpdateDue` calls, which works because this test
    // never drops the group.
    const QList<QByteArray> held = runTask(anna.device().mls().groupIds());
    // Never updated since it was made.
    EXPECT_TRUE(runTask(engine.keyUpdateDue(group, held)));
    // A group this device does not hold has no keys here to update, and asking is no failure.
    GroupRecord notHeld = group;
    notHeld.mlsGroupId = QByteArray(16, '\x07');
    EXPECT_FALSE(runTask(engine.keyUpdateDue(notHeld, held)));
    // Makes the backend answer a commit to this group with the given status. A fault is used up by
    // one request: the last rotation below succeeds without anything being reset.
    const auto fault = [&](int status) {
        backend.call("POST", QStringLiteral("/_test/faults"),
                     {{"path", (QStringLiteral("/groups/") + group.id + "/commits").toStdString()},
                      {"method", "POST"},
                      {"status", status}});
    };

    fault(403);
    try {
        runTask(engine.rotateKeys(group));
        ADD_FAILURE() << "a refused rotation was not reported";
    } catch (const RotationRefused &refused) {
        EXPECT_EQ(refused.refusal.status, 403);
    }
    // A 403 is a definite answer that the commit was not accepted, so keeping it would only block
    // the next one.
    EXPECT_FALSE(runTask(anna.device().mls().pendingCommit(group.mlsGroupId)));

    fault(503);
    try {
        runTask(engine.rotateKeys(group));
        ADD_FAILURE() << "a failed rotation was not reported";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.status, 503);
    }
    // A 503 leaves open whether the server stored the commit. Dropping it here could lose the keys
    // of an epoch the others have already moved to, so it stays until the next send can settle it.
    EXPECT_TRUE(runTask(anna.device().mls().pendingCommit(group.mlsGroupId)));

    // The server never stored it: the next send drops it and commits afresh.
    const std::uint64_t epoch = epochOf(anna.device(), group);
    EXPECT_TRUE(runTask(engine.rotateKeys(group)));
    // One step, not two: the commit left from the 503 was dropped and not merged along with the
    // new one.
    EXPECT_EQ(epochOf(anna.device(), group), epoch + 1);
    // The rotation just made is younger than `kKeyUpdateIntervalMs`, which is 86,400,000 ms or 24
    // hours.
    EXPECT_FALSE(runTask(engine.keyUpdateDue(group, held)));
    EXPECT_EQ(drainCommits(boris.device(), group), 1);
    EXPECT_EQ(epochOf(boris.device(), group), epoch + 1);
}

TEST_F(GroupEngineTest, AGroupNotHeldLocallyFailsAsAnOrdinaryError)
{
    TestPerson anna(backend), boris(backend);
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));
    // Boris has not opened his invite yet.
    EXPECT_THROW(drainCommits(boris.device(), group), CoreError);
    EXPECT_THROW(runTask(boris.device().engine().rotateKeys(group)), CoreError);
    // The errors above must be ordinary results of the core; a panic caught at the native boundary
    // would show up here.
    EXPECT_TRUE(runTask(takeNativePanics()).isEmpty());
}

TEST_F(GroupEngineTest, TheFirstMemberRemovesAReplacedDevicesLeaf)
{
    TestPerson anna(backend), boris(backend);
    GroupEngine &engine = anna.device().engine();
    const GroupRecord group = runTask(engine.createGroupChat(std::nullopt, {boris.userId()}));
    // Copied out now, because the record fetched after the removal no longer describes this device
    // and its key is needed to look for the leaf.
    const MemberRecord oldDevice = memberOf(group, boris.userId());

    // Boris's new computer replaces the old one, which the group still carries.
    TestDevice &newComputer = boris.addDevice(backend, backend.signIn(boris.account));
    EXPECT_TRUE(newComputer.device().replacedPrevious);
    GroupsApi groups(anna.device().client());
    // The record from creation knows nothing of the replacement, so `reconcileMembers` needs this
    // fresh one with its pending removal.
    const GroupRecord pending = runTask(groups.getGroup(group.id));
    ASSERT_EQ(pending.pendingRemovals.size(), 1);
    EXPECT_EQ(pending.pendingRemovals[0].deviceId, oldDevice.deviceId);

    EXPECT_TRUE(runTask(engine.reconcileMembers(pending)));
    const GroupRecord settled = runTask(groups.getGroup(group.id));
    EXPECT_TRUE(settled.pendingRemovals.isEmpty());
    // Checks the ratchet tree itself; an empty removal list on the server alone would not prove
    // that the leaf is gone.
    const QList<QByteArray> leaves = runTask(anna.device().mls().leavesOf(group.mlsGroupId));
    EXPECT_FALSE(leaves.contains(oldDevice.signaturePublicKey));
    EXPECT_FALSE(runTask(engine.reconcileMembers(settled)));

    // Removing the old leaf does not bring in the new computer, which has to be added by a commit
    // of its own.
    const QList<DeviceToAdd> added{{newComputer.device().id, boris.userId()}};
    EXPECT_TRUE(runTask(engine.addDevices(settled, added)));
    ASSERT_EQ(runTask(newComputer.engine().processInvites()).joined.size(), 1);
    EXPECT_EQ(epochOf(newComputer, group), epochOf(anna.device(), group));
}

TEST_F(GroupEngineTest, AddingPeopleRefusesAMemberBeforeClaimingAnything)
{
    TestPerson anna(backend), boris(backend), carol(backend);
    GroupEngine &engine = anna.device().engine();
    const GroupRecord group = runTask(engine.createGroupChat(std::nullopt, {boris.userId()}));
    int changed = 0;
    engine.onGroupChanged = [&](const GroupRecord &) { ++changed; };
    DevicesApi borisDevices(boris.device().client());
    // Read after the group was created, since that already claimed one of Boris's packages.
    const KeyPackageStatus before = runTask(borisDevices.keyPackageStatus());
    try {
        // Carol comes first on purpose: an engine that claimed packages person by person would
        // have used one of hers before reaching Boris. Her untouched stock of 50 below shows that
        // the whole list is checked first.
        runTask(engine.addMembers(group, {carol.userId(), boris.userId()}));
        ADD_FAILURE() << "a member was added twice";
    } catch (const AlreadyInGroup &already) {
        EXPECT_EQ(already.displayName, memberOf(group, boris.userId()).displayName);
    }
    EXPECT_EQ(runTask(borisDevices.keyPackageStatus()), before);
    EXPECT_EQ(runTask(DevicesApi(carol.device().client()).keyPackageStatus()).available, 50);
    // An empty list gives no plan, so the result is false and not an error.
    EXPECT_FALSE(runTask(engine.addMembers(group, {})));

    EXPECT_TRUE(runTask(engine.addMembers(group, {carol.userId()})));
    // Only the successful add notifies; the refused call and the empty one leave the count alone.
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(runTask(carol.device().engine().processInvites()).joined.size(), 1);
    EXPECT_EQ(epochOf(carol.device(), group), epochOf(anna.device(), group));
}

TEST_F(GroupEngineTest, ANotesChatIsSharedByTheAccountsOwnDevicesOnly)
{
    TestPerson alone(backend);
    const GroupRecord solo =
        runTask(alone.device().engine().createSoloChat(QStringLiteral("Заметки")));
    EXPECT_TRUE(solo.isSolo);
    EXPECT_EQ(solo.members.size(), 1) << "a single device starts the chat by itself";

    TestPerson anna(backend);
    // The phone must exist before the chat is made, because creation claims the packages of the
    // account's other devices at that moment. Both devices stay active here, so the chat gets two
    // members of one account.
    TestDevice &phone = anna.addDevice(backend, backend.signIn(anna.account), true);
    const GroupRecord notes = runTask(anna.device().engine().createSoloChat(std::nullopt));
    EXPECT_TRUE(notes.isSolo);
    EXPECT_EQ(notes.members.size(), 2);
    ASSERT_EQ(runTask(phone.engine().processInvites()).joined.size(), 1);
    const EncryptedMessage note =
        runTask(anna.device().mls().encrypt(notes.mlsGroupId, "купить карту"));
    EXPECT_EQ(readMessage(phone, notes, note), "купить карту");
}

TEST_F(GroupEngineTest, LeavingAGroupTakesTheAccountOutAndDropsItsLocalGroup)
{
    TestPerson anna(backend), boris(backend);
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(std::nullopt, {boris.userId()}));

    runTask(anna.device().engine().leaveGroup(group));
    const QList<GroupRecord> listed = runTask(GroupsApi(anna.device().client()).listGroups());
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(),
                             [&](const GroupRecord &g) { return g.id == group.id; }));
    // The same error as for a group that was never held, which shows that the local copy is gone.
    EXPECT_THROW(drainCommits(anna.device(), group), CoreError);

    // A refused leave keeps what is held here.
    const GroupRecord other =
        runTask(boris.device().engine().createGroupChat(std::nullopt, {anna.userId()}));
    // Only the server's id is wrong; the MLS group id is still the real one. Had the engine
    // dropped the local group before asking the server, the drain below would throw instead of
    // returning 0.
    GroupRecord unknown = other;
    unknown.id = QStringLiteral("no-such-group");
    EXPECT_THROW(runTask(boris.device().engine().leaveGroup(unknown)), ApiException);
    EXPECT_EQ(drainCommits(boris.device(), other), 0);
}

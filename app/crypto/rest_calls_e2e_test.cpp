// The group, key-package, device and link calls against the real local backend.

#include "app/crypto/crypto_test_support.h"
#include "app/crypto/device_links_api.h"
#include "app/crypto/devices_api.h"
#include "app/crypto/groups_api.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::cannedSession;
using kiveta::testing::randomKey;
using kiveta::testing::runTask;
using kiveta::testing::SignedInClient;

namespace {

// Each test gets its own folders and backend object; the clients signed in within a test share
// both, so two accounts can act on the same groups.
class RestCallsTest : public ::testing::Test
{
protected:
    std::unique_ptr<SignedInClient> signIn(const Session &session)
    {
        return std::make_unique<SignedInClient>(backend.baseUrl(), QDir(folders.root()), session);
    }

    // The key is random, so each call registers a separate device. The local DevicesApi outlives
    // the call because runTask returns only when the task is done.
    DeviceRecord registerDevice(SignedInClient &client, DeviceKind kind)
    {
        DevicesApi devices(client.client());
        return runTask(devices.createDevice(randomKey(), kind));
    }

    // Tells the backend, through its test route, to answer the given method and path with this
    // status, for refusals that ordinary calls would not bring about.
    void injectFault(const char *method, const QString &path, int status)
    {
        backend.call("POST", QStringLiteral("/_test/faults"),
                     {{"path", path.toStdString()}, {"method", method}, {"status", status}});
    }

    // Returns the ApiException the task ends with, so a test can check its status, code or
    // message. If the task succeeds, a test failure is recorded and an empty exception returned,
    // which lets the remaining checks run. Exceptions of unrelated types pass through.
    template<typename T>
    ApiException apiFailure(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return ApiException(QString());
    }

    kiveta::testing::TempAppFolders folders;
    kiveta::testing::BackendFixture backend;
};

} // namespace

TEST_F(RestCallsTest, KeyPackagesAreHandedOutOnceThenTheLastResortStays)
{
    const auto anna = backend.registerAccount();
    const auto boris = backend.registerAccount();
    auto annaClient = signIn(anna.session);
    auto borisClient = signIn(boris.session);
    DevicesApi annaDevices(annaClient->client());
    DevicesApi borisDevices(borisClient->client());

    const QByteArray key = randomKey();
    const DeviceRecord device = runTask(annaDevices.createDevice(key, DeviceKind::desktop));
    EXPECT_EQ(device.kind, DeviceKind::desktop);
    EXPECT_TRUE(device.linked);
    EXPECT_EQ(device.signaturePublicKey, key);
    // Registering the same key again yields the same device, not a second one; the device list at
    // the end of the test still has one entry.
    EXPECT_EQ(runTask(annaDevices.createDevice(key, DeviceKind::desktop)).id, device.id);
    // The status pairs the number of unclaimed one-time packages with whether a last-resort
    // package is stored: {0, false} here, {2, true} after the upload.
    EXPECT_EQ(runTask(annaDevices.keyPackageStatus()), (KeyPackageStatus{0, false}));

    const QList<QByteArray> packages{"package one", "package two"};
    const std::optional<QByteArray> lastResort = QByteArray("last resort");
    EXPECT_EQ(runTask(annaDevices.uploadKeyPackages(packages, lastResort)),
              (KeyPackageStatus{2, true}));

    // Each round hands out one of the two packages. The payloads are sorted before comparing, so
    // the test does not depend on the order in which the server gives them out.
    QList<QByteArray> claimed;
    for (int i = 0; i < 2; ++i) {
        const ClaimedKeyPackages round =
            runTask(borisDevices.claimDeviceKeyPackages(anna.session.userId));
        ASSERT_EQ(round.size(), 1);
        EXPECT_EQ(round[0].deviceId, device.id);
        EXPECT_FALSE(round[0].isLastResort);
        EXPECT_EQ(round[0].deviceSignatureKey, key);
        claimed.append(round[0].payload);
    }
    std::sort(claimed.begin(), claimed.end());
    EXPECT_EQ(claimed, (QList<QByteArray>{"package one", "package two"}));
    // With the one-time packages used up, every claim gets the last-resort package. It is not
    // consumed, hence two equal answers and a final status of {0, true}.
    for (int i = 0; i < 2; ++i) {
        const ClaimedKeyPackage single =
            runTask(borisDevices.claimKeyPackages(anna.session.userId));
        EXPECT_TRUE(single.isLastResort);
        EXPECT_EQ(single.payload, "last resort");
    }
    EXPECT_EQ(runTask(annaDevices.keyPackageStatus()), (KeyPackageStatus{0, true}));

    const QList<DeviceRecord> listed = runTask(annaDevices.listDevices());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0], device);

    EXPECT_EQ(apiFailure(
                  borisDevices.claimKeyPackages(QStringLiteral("0123456789abcdef0123456789abcdef")))
                  .status,
              404);
}

TEST_F(RestCallsTest, ClaimFallsBackToTheSingleClaimWhenTheServerLacksTheRoute)
{
    kiveta::testing::CannedHttpServer server;
    // The "route_unknown" code accompanies the 404 here because that status alone also answers a
    // claim for an unknown user, as in the test above.
    const QByteArray unknown =
        R"({"message":"Cannot POST /api/key-packages/claim-devices","error":"route_unknown"})";
    server.answer({"POST", QStringLiteral("/key-packages/claim-devices"), 404, unknown}, true);
    server.answer({"POST", QStringLiteral("/key-packages/claim"), 200,
                   R"({"deviceId":"d1","payload":"AQID","isLastResort":true})"});
    SignedInClient client(server.baseUrl(), QDir(folders.root()), cannedSession());
    DevicesApi devices(client.client());

    const std::optional<QStringList> some = QStringList{QStringLiteral("d1"), QStringLiteral("d2")};
    const ClaimedKeyPackages single =
        runTask(devices.claimDeviceKeyPackages(QStringLiteral("u2"), some));
    ASSERT_EQ(single.size(), 1);
    // The payload "AQID" is base64 for the bytes 1, 2, 3. Fields that the single-claim answer does
    // not carry stay empty.
    EXPECT_EQ(single[0], (ClaimedKeyPackage{"d1", "\x01\x02\x03", true, {}, {}, {}, {}}));
    const auto &claim = server.requests().last();
    EXPECT_EQ(claim.path, QStringLiteral("/key-packages/claim"));
    // The single claim sends the user id alone. The wanted devices d1 and d2 are not passed on, so
    // one package comes back although two devices were named.
    EXPECT_EQ(nlohmann::json::parse(claim.body.toStdString()), (nlohmann::json{{"userId", "u2"}}));

    // With the last argument true the same missing route gives an empty list instead of the single
    // package from the fallback.
    EXPECT_TRUE(
        runTask(devices.claimDeviceKeyPackages(QStringLiteral("u2"), some, true)).isEmpty());
    EXPECT_EQ(server.count("POST", QStringLiteral("/key-packages/claim-devices")), 2);
    EXPECT_EQ(server.count("POST", QStringLiteral("/key-packages/claim")), 3);
}

TEST_F(RestCallsTest, GroupsCommitsAndInvites)
{
    const auto anna = backend.registerAccount();
    const auto boris = backend.registerAccount();
    auto annaClient = signIn(anna.session);
    auto borisClient = signIn(boris.session);
    const DeviceRecord annaDevice = registerDevice(*annaClient, DeviceKind::desktop);
    const DeviceRecord borisDevice = registerDevice(*borisClient, DeviceKind::desktop);
    GroupsApi annaGroups(annaClient->client());
    GroupsApi borisGroups(borisClient->client());

    NewGroup trip;
    trip.name = QStringLiteral("Поход на Эльбрус");
    trip.mlsGroupId = randomKey();
    trip.epoch = 1;
    trip.commit = "creation commit";
    // The welcome is addressed to a device, not to a user. It makes that device the second member,
    // after the creator's own, and becomes the invite Boris lists below.
    trip.welcomes = {{borisDevice.id, QByteArray("welcome for boris")}};
    const GroupRecord created = runTask(annaGroups.createGroup(trip));
    EXPECT_EQ(created.name, trip.name);
    EXPECT_EQ(created.mlsGroupId, trip.mlsGroupId);
    EXPECT_EQ(created.epoch, 1);
    ASSERT_EQ(created.members.size(), 2);
    EXPECT_EQ(created.members[0].deviceId, annaDevice.id);
    EXPECT_EQ(created.members[1].deviceId, borisDevice.id);

    const QList<GroupInvite> invites = runTask(borisGroups.listInvites());
    ASSERT_EQ(invites.size(), 1);
    EXPECT_EQ(invites[0].groupId, created.id);
    EXPECT_EQ(invites[0].payload, "welcome for boris");
    // An acknowledged invite is gone from the list, so it is not delivered again.
    runTask(borisGroups.ackInvite(invites[0].id));
    EXPECT_TRUE(runTask(borisGroups.listInvites()).isEmpty());

    // Both commit for epoch 2; the second learns the epoch it lost to.
    CommitPlan annaCommit;
    annaCommit.commit = "anna's commit";
    // A commit carries the epoch it leads to, not the one it starts from: the group is at 1, so
    // the next commit says 2, and that number is returned.
    annaCommit.epoch = 2;
    EXPECT_EQ(runTask(annaGroups.postCommit(created.id, annaCommit)), 2);
    CommitPlan borisCommit;
    borisCommit.commit = "boris's commit";
    borisCommit.epoch = 2;
    try {
        runTask(borisGroups.postCommit(created.id, borisCommit));
        ADD_FAILURE() << "a taken epoch was accepted";
    } catch (const EpochTaken &taken) {
        EXPECT_EQ(taken.epoch, 2);
    }
    // The lower bound is exclusive: since 1 returns the commit for epoch 2, since 2 returns
    // nothing. Boris's refused commit is not in the list.
    const QList<GroupCommit> commits = runTask(borisGroups.fetchCommitsSince(created.id, 1));
    ASSERT_EQ(commits.size(), 1);
    EXPECT_EQ(commits[0], (GroupCommit{"anna's commit", 2}));
    EXPECT_TRUE(runTask(borisGroups.fetchCommitsSince(created.id, 2)).isEmpty());

    // A 409 without "currentEpoch" stays an ordinary refusal.
    injectFault("POST", QStringLiteral("/groups/") + created.id + QStringLiteral("/commits"), 409);
    // Epoch 3 is the free one after 2, so this refusal stems from the injected fault and not from
    // a lost race.
    borisCommit.epoch = 3;
    const ApiException conflict = apiFailure(borisGroups.postCommit(created.id, borisCommit));
    EXPECT_EQ(conflict.status, 409);

    // The epoch is still 2, which shows that neither of Boris's refused commits moved the group
    // on.
    const GroupRecord fetched = runTask(borisGroups.getGroup(created.id));
    EXPECT_EQ(fetched.epoch, 2);
    EXPECT_EQ(fetched.members, created.members);

    // Ids are one path segment: a crafted id reaches no other route, a dot segment none at all.
    EXPECT_EQ(apiFailure(borisGroups.getGroup(QStringLiteral("../users/me"))).status, 404);
    EXPECT_THROW(runTask(borisGroups.getGroup(QStringLiteral(".."))), FormatException);
    EXPECT_THROW(runTask(borisGroups.ackInvite(QStringLiteral("."))), FormatException);
}

TEST_F(RestCallsTest, ASecondDirectChatNamesTheFirst)
{
    const auto anna = backend.registerAccount();
    const auto boris = backend.registerAccount();
    auto annaClient = signIn(anna.session);
    auto borisClient = signIn(boris.session);
    registerDevice(*annaClient, DeviceKind::desktop);
    const DeviceRecord borisDevice = registerDevice(*borisClient, DeviceKind::desktop);
    GroupsApi annaGroups(annaClient->client());

    NewGroup direct;
    direct.isDirect = true;
    direct.mlsGroupId = randomKey();
    direct.epoch = 1;
    direct.commit = "commit";
    direct.welcomes = {{borisDevice.id, QByteArray("welcome")}};
    const GroupRecord first = runTask(annaGroups.createGroup(direct));
    EXPECT_TRUE(first.isDirect);
    // A new MLS group id rules out a refusal for a repeated id; what the two requests still share
    // is the pair of people.
    direct.mlsGroupId = randomKey();
    try {
        runTask(annaGroups.createGroup(direct));
        ADD_FAILURE() << "a second direct chat was created";
    } catch (const DirectChatExists &exists) {
        // The exception carries the id of the existing chat, so a caller can go on with that one.
        EXPECT_EQ(exists.groupId, first.id);
    }
}

TEST_F(RestCallsTest, UnchangedGroupListComesFromTheCache)
{
    const auto anna = backend.registerAccount();
    auto annaClient = signIn(anna.session);
    registerDevice(*annaClient, DeviceKind::desktop);
    GroupsApi groups(annaClient->client());
    NewGroup notes;
    // A solo chat has no welcomes, so its creation invites no other device.
    notes.isSolo = true;
    notes.mlsGroupId = randomKey();
    notes.epoch = 1;
    notes.commit = "commit";
    runTask(groups.createGroup(notes));

    // The second request is answered 304 without a body.
    QList<GroupRecord> first = runTask(groups.listGroups());
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].isSolo);
    // Changes the returned list to prove that the cache keeps its own copy. The group was created
    // without a name, so the second list must again show none.
    first[0].name = QStringLiteral("changed by the caller");
    const QList<GroupRecord> second = runTask(groups.listGroups());
    ASSERT_EQ(second.size(), 1);
    EXPECT_FALSE(second[0].name);

    // A new group changes the list, so the earlier answer no longer holds and both groups must
    // arrive.
    notes.mlsGroupId = randomKey();
    runTask(groups.createGroup(notes));
    EXPECT_EQ(runTask(groups.listGroups()).size(), 2);
}

TEST_F(RestCallsTest, GroupListEntityTagPerClient)
{
    kiveta::testing::CannedHttpServer server;
    // Both clients use the same server address and folder, so a cache entry tied to either of
    // those would leak from one client to the other and fail the checks below.
    SignedInClient first(server.baseUrl(), QDir(folders.root()), cannedSession());
    SignedInClient second(server.baseUrl(), QDir(folders.root()), cannedSession());
    const QByteArray list =
        R"([{"id":"g1","mlsGroupId":"AQID","createdAt":"2026-12-31T09:00:00.000Z","members":[]}])";
    // The canned server writes no headers of its own; the tag rides on the content-type line.
    const QByteArray withTag = "application/json\r\nETag: \"v1\"";
    // Sets up one answer to the group list request; each is given just before the call meant to
    // take it.
    const auto answer = [&](int status, QByteArray body, QByteArray type = "application/json") {
        server.answer(
            {"GET", QStringLiteral("/groups"), status, std::move(body), 0, false, std::move(type)});
    };
    // An empty value means that the last request carried no entity tag, so the client had no
    // cached list to offer.
    const auto lastTag = [&] { return server.requests().last().header("If-None-Match"); };
    const QString unexpected = QStringLiteral("Неожиданный ответ сервера");

    // A 304 refers to a list the client should already have. With nothing cached there is nothing
    // to return, so the call must fail and not report an empty list.
    answer(304, {});
    EXPECT_EQ(apiFailure(GroupsApi(first.client()).listGroups()).message, unexpected);

    answer(200, list, withTag);
    // A new GroupsApi is made for each call, so the cached list has to outlive that object and
    // belong to the client.
    QList<GroupRecord> listed = runTask(GroupsApi(first.client()).listGroups());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(lastTag().isEmpty());
    listed[0].name = QStringLiteral("changed by the caller");
    answer(304, {});
    const QList<GroupRecord> cached = runTask(GroupsApi(first.client()).listGroups());
    // The tag goes back exactly as it came, quotes included; they are part of an entity tag's
    // value.
    EXPECT_EQ(lastTag(), "\"v1\"");
    ASSERT_EQ(cached.size(), 1);
    EXPECT_FALSE(cached[0].name);

    // A new session's client has no entry of its own.
    answer(304, {});
    EXPECT_EQ(apiFailure(GroupsApi(second.client()).listGroups()).message, unexpected);
    EXPECT_TRUE(lastTag().isEmpty());

    // A list without a tag removes the entry, and so does sign-out.
    answer(200, list);
    runTask(GroupsApi(first.client()).listGroups());
    answer(304, {});
    // The untagged list replaced nothing and left nothing: the next request sends no tag, and a
    // 304 has no list to fall back on.
    EXPECT_EQ(apiFailure(GroupsApi(first.client()).listGroups()).message, unexpected);
    EXPECT_TRUE(lastTag().isEmpty());
    // Fills the cache again first, so that the empty tag checked below is the work of
    // clearListCache and not left over from the previous step.
    answer(200, list, withTag);
    runTask(GroupsApi(first.client()).listGroups());
    GroupsApi::clearListCache(first.client());
    answer(304, {});
    EXPECT_EQ(apiFailure(GroupsApi(first.client()).listGroups()).message, unexpected);
    EXPECT_TRUE(lastTag().isEmpty());
}

TEST_F(RestCallsTest, LinkCallsOfTheComputerAndThePhone)
{
    const auto anna = backend.registerAccount();
    auto phone = signIn(anna.session);
    registerDevice(*phone, DeviceKind::mobile);
    // A second session of the same account. Since the account already has a phone, the computer
    // registers as not linked, whereas a desktop that is the account's first device is linked at
    // once.
    auto computer = signIn(backend.signIn(anna));
    const DeviceRecord computerDevice = registerDevice(*computer, DeviceKind::desktop);
    EXPECT_FALSE(computerDevice.linked);

    DeviceLinksApi computerLinks(computer->client());
    const LinkOffer offer = runTask(computerLinks.createLink());
    EXPECT_GT(offer.expiresAt, QDateTime::currentDateTimeUtc());
    // A new offer stays pending until the phone acts on it.
    EXPECT_EQ(runTask(computerLinks.linkState(offer.id)), LinkState::pending);

    DeviceLinksApi phoneLinks(phone->client());
    // Presenting the offer on the phone only tells which computer it belongs to; the device is
    // still not linked afterwards, as that takes the separate confirmation.
    const DeviceRecord shown = runTask(phoneLinks.linkDevice(offer.id));
    EXPECT_EQ(shown.id, computerDevice.id);
    EXPECT_FALSE(shown.linked);
    // The account has no identity key yet, so no statement can be checked.
    const ApiException refused =
        apiFailure(phoneLinks.confirmComputerLink(offer.id, QByteArray(64, 'x'), 1));
    // The status alone would not tell this refusal from other conflicts, so the code is checked
    // too.
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code, QStringLiteral("no_identity"));
    EXPECT_THROW(runTask(phoneLinks.linkDevice(QStringLiteral(".."))), FormatException);
    // The slash is part of the id's single path segment, so this asks for an unknown offer and
    // does not reach a route below the real one.
    EXPECT_EQ(apiFailure(phoneLinks.linkDevice(offer.id + QStringLiteral("/state"))).status, 404);
}

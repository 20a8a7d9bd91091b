// Creating direct chats, groups and notes chats against the real backend: the existing direct
// chat reopened, the local MLS group made for a failed attempt dropped (or kept for the upkeep
// when the server could not answer), the notes chat's resettling, and the group's name and
// avatar calls.

#include "app/crypto/crypto_test_support.h"
#include "app/server/api_failure.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

namespace {

class ChatCreationTest : public ::testing::Test
{
protected:
    // Makes the backend answer this path and method with the given status. The tests count on a
    // fault not outlasting the call it fails: after the 500 on resettle, the next resettle goes
    // through.
    void fault(const QString &path, const char *method, int status)
    {
        backend.call("POST", QStringLiteral("/_test/faults"),
                     {{"path", path.toStdString()}, {"method", method}, {"status", status}});
    }

    // Counts the groups in the device's own MLS store, not the server's chats, which shows whether
    // a failed attempt left anything behind.
    static qsizetype localGroups(TestDevice &device)
    {
        return runTask(device.mls().groupIds()).size();
    }

    // Gives the status of the ApiException a call raises, 0 when that exception carries none, and
    // nothing when the call succeeds. Other exception types escape and fail the test.
    template <typename Call>
    static std::optional<int> apiStatusOf(Call call, QString *message = nullptr)
    {
        try {
            call();
        } catch (const ApiException &failure) {
            if (message)
                *message = failure.message;
            return failure.status.value_or(0);
        }
        return std::nullopt;
    }

    kiveta::testing::BackendFixture backend;
};

} // namespace

TEST_F(ChatCreationTest, ASecondDirectChatWithThePersonReopensTheFirst)
{
    TestPerson anna(backend), boris(backend);
    GroupEngine &engine = anna.device().engine();
    const DirectChatResult first = runTask(engine.createDirectChat(boris.userId()));
    EXPECT_TRUE(first.created);
    EXPECT_FALSE(first.lastResortUsed);
    EXPECT_TRUE(first.group.isDirect);
    // Creating the chat must also leave a trusted identity key on record for the other person.
    EXPECT_TRUE(anna.device().identities().trustedIdentityKeyOf(boris.userId()));

    // From either side: the server's direct chat comes back, the attempt's local group is gone.
    const DirectChatResult again = runTask(engine.createDirectChat(boris.userId()));
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.group.id, first.group.id);
    EXPECT_EQ(localGroups(anna.device()), 1);
    const DirectChatResult reverse =
        runTask(boris.device().engine().createDirectChat(anna.userId()));
    EXPECT_FALSE(reverse.created);
    EXPECT_EQ(reverse.group.id, first.group.id);
    // This side has not processed its invite, so a group found here could only be the leftover of
    // the attempt; 0 shows it was dropped.
    EXPECT_EQ(localGroups(boris.device()), 0);

    // The existing chat no longer lets this account in: the user is told to wait.
    fault(QStringLiteral("/groups/") + first.group.id, "GET", 404);
    QString message;
    // The 404 met while fetching the existing chat must reach the caller as a 409 with the waiting
    // text, not as the raw status.
    EXPECT_EQ(apiStatusOf([&] { runTask(engine.createDirectChat(boris.userId())); }, &message),
              409);
    EXPECT_EQ(message, QStringLiteral("Ждём, пока собеседник вернёт вас в чат"));
    // Still only the first chat's group: the attempt's own group is dropped on this failure path
    // as well.
    EXPECT_EQ(localGroups(anna.device()), 1);
}

TEST_F(ChatCreationTest, APersonWhoseOrdinaryPackagesRanOutGetsAChatOnTheLastResortOne)
{
    TestPerson anna(backend), carol(backend);
    DevicesApi devices(anna.device().client());
    bool lastResortLeft = false;
    // Claims packages until the one marked as last resort comes back. The limit of 100 ends the
    // loop if that never happens, and the assertion below then stops the test.
    for (int claims = 0; claims < 100 && !lastResortLeft; ++claims)
        lastResortLeft = runTask(devices.claimKeyPackages(carol.userId())).isLastResort;
    ASSERT_TRUE(lastResortLeft);

    const DirectChatResult chat = runTask(anna.device().engine().createDirectChat(carol.userId()));
    EXPECT_TRUE(chat.created);
    EXPECT_TRUE(chat.lastResortUsed);
    // Joining on the other side shows that the welcome made for the last-resort package can really
    // be opened there.
    const InviteResult invites = runTask(carol.device().engine().processInvites());
    ASSERT_EQ(invites.joined.size(), 1);
    EXPECT_EQ(invites.joined[0].id, chat.group.id);
}

TEST_F(ChatCreationTest, AGroupIsMadeOnlyOnceEveryChosenPersonHasPackages)
{
    TestPerson anna(backend), boris(backend);
    // Registered, but no device ever published a key package.
    const kiveta::testing::TestAccount absent = backend.registerAccount();
    GroupEngine &engine = anna.device().engine();

    // An empty choice of people is refused as an invalid argument, not as an API failure, so
    // apiStatusOf would not catch it.
    EXPECT_THROW(runTask(engine.createGroupChat(QStringLiteral("Поход"), {})),
                 std::invalid_argument);
    // One of the two people has packages, but the group must not be made with that person alone:
    // the whole call fails and no local group remains.
    EXPECT_EQ(apiStatusOf([&] {
                  runTask(engine.createGroupChat(QStringLiteral("Поход"),
                                                 {boris.userId(), absent.session.userId}));
              }),
              409);
    EXPECT_EQ(localGroups(anna.device()), 0);

    // A refusal after the local group exists drops it again.
    fault(QStringLiteral("/groups"), "POST", 400);
    EXPECT_EQ(apiStatusOf([&] {
                  runTask(engine.createGroupChat(QStringLiteral("Поход"), {boris.userId()}));
              }),
              400);
    EXPECT_EQ(localGroups(anna.device()), 0);
}

TEST_F(ChatCreationTest, ANotesChatKeepsItsLocalGroupOnlyWhenTheServerCouldNotAnswer)
{
    TestPerson alone(backend);
    GroupEngine &engine = alone.device().engine();

    fault(QStringLiteral("/groups"), "POST", 400);
    // A 400 is a definite refusal, so no server chat can need the local group and it is dropped.
    EXPECT_EQ(apiStatusOf([&] { runTask(engine.createSoloChat(std::nullopt)); }), 400);
    EXPECT_EQ(localGroups(alone.device()), 0);

    fault(QStringLiteral("/groups"), "POST", 503);
    // A 503 leaves open whether the chat was made. Dropping the group here could lose the only
    // local state able to open it.
    EXPECT_EQ(apiStatusOf([&] { runTask(engine.createSoloChat(std::nullopt)); }), 503);
    EXPECT_EQ(localGroups(alone.device()), 1) << "left for the chat-list upkeep";

    // The server made the chat but its reply was lost: the local group waits at epoch 0 until
    // the upkeep settles it with the server's commit.
    MlsClient &mls = alone.device().mls();
    // Repeats by hand the steps of a creation whose reply is lost: make the local group, prepare a
    // self-update commit, and send both to the server without merging the commit locally.
    NewGroup lost;
    lost.isSolo = true;
    lost.mlsGroupId = runTask(mls.createGroup());
    const CommitResult update = runTask(mls.selfUpdateCommit(lost.mlsGroupId));
    lost.epoch = qint64(update.epoch);
    lost.commit = update.commit;
    runTask(GroupsApi(alone.device().client()).createGroup(lost));
    const QList<GroupRecord> listed = runTask(GroupsApi(alone.device().client()).listGroups());
    // The two faulted attempts left no chat on the server, so the only one listed is the chat sent
    // by hand.
    ASSERT_EQ(listed.size(), 1);
    const GroupRecord notes = listed[0];
    // A commit that is merely pending does not move the epoch, so the local group is still behind
    // the server.
    EXPECT_EQ(runTask(mls.epochOf(notes.mlsGroupId)), 0u);
    // Settling has to bring the local group to the epoch of the sent commit and leave nothing
    // pending.
    runTask(engine.settleFreshSoloGroup(notes));
    EXPECT_EQ(runTask(mls.epochOf(notes.mlsGroupId)), update.epoch);
    EXPECT_FALSE(runTask(mls.pendingCommit(notes.mlsGroupId)));

    // Without other devices the chat starts with a self-update and no welcomes.
    const GroupRecord made = runTask(engine.createSoloChat(std::nullopt));
    EXPECT_TRUE(made.isSolo);
    EXPECT_EQ(made.members.size(), 1);
    // A new group starts at epoch 0, and its merged self-update takes it to 1.
    EXPECT_EQ(runTask(mls.epochOf(made.mlsGroupId)), 1u);
    // The three are the group kept after the 503, the one just settled and this new one.
    EXPECT_EQ(localGroups(alone.device()), 3);
}

TEST_F(ChatCreationTest, AResettledNotesChatGetsAFreshGroupUnderItsId)
{
    TestPerson alone(backend);
    GroupEngine &engine = alone.device().engine();
    const GroupRecord notes = runTask(engine.createSoloChat(std::nullopt));
    const QString resettle = QStringLiteral("/groups/") + notes.id + QStringLiteral("/resettle");

    fault(resettle, "POST", 403);
    // A refusal drops the replacement group, so the count stays at the original one.
    EXPECT_EQ(apiStatusOf([&] { runTask(engine.resettleSoloChat(notes.id)); }), 403);
    EXPECT_EQ(localGroups(alone.device()), 1);
    fault(resettle, "POST", 500);
    // After a 500 the outcome is unknown, so the replacement is kept beside the original, giving
    // 2.
    EXPECT_EQ(apiStatusOf([&] { runTask(engine.resettleSoloChat(notes.id)); }), 500);
    EXPECT_EQ(localGroups(alone.device()), 2);

    const GroupRecord fresh = runTask(engine.resettleSoloChat(notes.id));
    // The chat keeps its server id while the MLS group beneath it is replaced, so code must not
    // treat the two ids as a fixed pair.
    EXPECT_EQ(fresh.id, notes.id);
    EXPECT_NE(fresh.mlsGroupId, notes.mlsGroupId);
    EXPECT_GE(runTask(alone.device().mls().epochOf(fresh.mlsGroupId)), 1u);
}

TEST_F(ChatCreationTest, AGroupIsRenamedAndItsAvatarSetAndRemoved)
{
    TestPerson anna(backend), boris(backend);
    const GroupRecord group =
        runTask(anna.device().engine().createGroupChat(QStringLiteral("Поход"), {boris.userId()}));
    GroupsApi groups(anna.device().client());

    EXPECT_EQ(runTask(groups.rename(group.id, QStringLiteral("Сплав"))).name,
              QStringLiteral("Сплав"));
    // The header bytes are enough for the backend to accept the upload; the padding after them is
    // no real picture.
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a46494600") + QByteArray(64, 'x');
    const GroupRecord withAvatar = runTask(groups.uploadAvatar(group.id, jpeg));
    ASSERT_TRUE(withAvatar.avatarUrl);
    // Read through the other member's client, which shows the avatar is stored on the server and
    // not just echoed to the uploader.
    EXPECT_EQ(runTask(GroupsApi(boris.device().client()).getGroup(group.id)).avatarUrl,
              withAvatar.avatarUrl);
    EXPECT_EQ(apiStatusOf([&] { runTask(groups.uploadAvatar(group.id, "not a picture")); }), 400);
    // The reply to the deletion must itself carry the updated record, already without an avatar.
    EXPECT_FALSE(runTask(groups.deleteAvatar(group.id)).avatarUrl);
}

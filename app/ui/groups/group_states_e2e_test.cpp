// The new-group and group settings states against the real backend, their dialogs answered by
// the test: what each action sends, what it shows afterwards and what it refuses.

#include "app/core/key_store_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/server/api_failure.h"
#include "app/testing/run_task.h"
#include "app/ui/groups/group_settings_state.h"
#include "app/ui/groups/new_group_state.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestPerson;

namespace {

// Each dialog answers with the next queued answer.
template <typename T>
struct Answers
{
    // Must hold an answer before its dialog opens, because front on an empty deque is undefined.
    std::deque<T> queued;
    int asked = 0;

    // The closure points back to this object, so the Answers must outlive each state that uses the
    // dialog. The queue is read when the dialog is called, so tests can fill it after the state is
    // built.
    std::function<QCoro::Task<T>()> dialog()
    {
        return [this]() -> QCoro::Task<T> {
            ++asked;
            T answer = queued.front();
            queued.pop_front();
            co_return answer;
        };
    }
};

// The server takes these bytes as an avatar in the tests below, while it refuses the text "not a
// picture".
const QByteArray kJpeg = QByteArray::fromHex("ffd8ffe000104a46494600") + QByteArray(64, 'x');

UserRecord userOf(const TestPerson &person)
{
    return UserRecord{person.account.session.userId, {}, person.account.username};
}

class GroupStatesTest : public ::testing::Test
{
protected:
    // Downloads give nothing, so avatar bytes found in the cache must have been put there by the
    // state under test.
    AvatarCache::Fetch noDownloads()
    {
        return [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    }

    kiveta::testing::BackendFixture backend;
    // gtest builds a new fixture for each test, so no cached avatar carries over from one test to
    // the other.
    QTemporaryDir avatarFolder;
};

// Goes through three new-group states in turn: a full success, an avatar the server refuses, and a
// person who cannot be added.
TEST_F(GroupStatesTest, ANewGroupIsCreatedWithItsPeopleAndAnAvatarTheServerTakes)
{
    TestPerson anna(backend), boris(backend);
    // Only registered, with no TestPerson and so no device set up for it, which makes it the
    // person without key packages at the end.
    const kiveta::testing::TestAccount absent = backend.registerAccount();
    AvatarCache avatars(noDownloads(), {avatarFolder.path(), std::chrono::seconds(30), 1 << 20});
    Answers<std::optional<UserRecord>> people;
    Answers<std::optional<AvatarAction>> actions;
    Answers<std::optional<QByteArray>> images;
    // All three states share these dialogs, so the queues are refilled between them. The avatar
    // action is wrapped because its dialog takes an argument that the scripted answer ignores.
    NewGroupDialogs dialogs{people.dialog(),
                            [&actions](bool) { return actions.dialog()(); }, images.dialog()};
    NewGroupState state(anna.device().engine(), GroupsApi(anna.device().client()), &avatars,
                        dialogs);
    QSignalSpy closed(&state, &NewGroupState::closed);

    // Nobody chosen, or a blank name: nothing happens.
    state.setName(QStringLiteral("Поход"));
    runTask(state.create());
    // The same person twice: the second choice must not add a second entry.
    people.queued = {userOf(boris), userOf(boris)};
    runTask(state.addPeople());
    runTask(state.addPeople());
    EXPECT_EQ(state.people().size(), 1);
    state.setName(QStringLiteral("   "));
    runTask(state.create());
    // Asks the server and not the state, which proves that neither attempt created a group.
    EXPECT_TRUE(runTask(GroupsApi(anna.device().client()).listGroups()).isEmpty());

    // Three actions need only two images, since removing asks for none.
    actions.queued = {AvatarAction::gallery, AvatarAction::remove, AvatarAction::gallery};
    images.queued = {QByteArray("not a picture"), kJpeg};
    runTask(state.chooseAvatar());
    // The state keeps whatever the picker gave. Whether it is a usable picture comes out only when
    // the server gets it.
    EXPECT_EQ(state.avatar(), QByteArray("not a picture"));
    runTask(state.chooseAvatar());
    EXPECT_FALSE(state.avatar());
    runTask(state.chooseAvatar());

    // The spaces around the name check the trimming: the server must list the group as "Поход".
    state.setName(QStringLiteral("  Поход "));
    runTask(state.create());
    ASSERT_EQ(closed.count(), 1);
    EXPECT_TRUE(closed[0][0].toBool());
    EXPECT_FALSE(state.busy());
    const QList<GroupRecord> groups = runTask(GroupsApi(anna.device().client()).listGroups());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, QStringLiteral("Поход"));
    ASSERT_TRUE(groups[0].avatarUrl);
    // The upload also fills the cache, under the address the server gave.
    EXPECT_EQ(avatars.cachedBytes(*groups[0].avatarUrl), kJpeg);

    // An avatar the server refuses leaves the group without one; the screen still closes.
    NewGroupState refused(anna.device().engine(), GroupsApi(anna.device().client()), &avatars,
                          dialogs);
    QSignalSpy refusedClosed(&refused, &NewGroupState::closed);
    people.queued = {userOf(boris)};
    runTask(refused.addPeople());
    actions.queued = {AvatarAction::gallery};
    images.queued = {QByteArray("not a picture")};
    runTask(refused.chooseAvatar());
    refused.setName(QStringLiteral("Без аватара"));
    runTask(refused.create());
    EXPECT_EQ(refusedClosed.count(), 1);
    // Both sides must agree for each listed group: true and true for the first one, false and
    // false for the one whose avatar was refused.
    for (const GroupRecord &group : runTask(GroupsApi(anna.device().client()).listGroups()))
        EXPECT_EQ(group.avatarUrl.has_value(), group.name == QStringLiteral("Поход"));

    // A chosen person without key packages: the screen stays with the server's reason.
    NewGroupState failing(anna.device().engine(), GroupsApi(anna.device().client()), &avatars,
                          dialogs);
    QSignalSpy failingClosed(&failing, &NewGroupState::closed);
    people.queued = {UserRecord{absent.session.userId, {}, absent.username}};
    runTask(failing.addPeople());
    failing.setName(QStringLiteral("Никого"));
    runTask(failing.create());
    EXPECT_EQ(failingClosed.count(), 0);
    // The expected text is taken from the shared error, so the test does not depend on its
    // wording.
    EXPECT_EQ(failing.errorText(), noKeyPackagesError().message);
    EXPECT_FALSE(failing.busy());
}

// One long scenario on a single group in which the parts build on each other: the rename gives the
// title expected for the shown avatar, and Carol must be added before she can get an alias or be
// removed.
TEST_F(GroupStatesTest, SettingsRenameChangeTheAvatarAndChangeMembersWithinTheirRules)
{
    TestPerson anna(backend), boris(backend), carol(backend);
    // The second device lets the later checks tell people from devices, as Carol must then appear
    // as two members.
    carol.addDevice(backend, backend.signIn(carol.account), true);
    const GroupRecord group = runTask(
        anna.device().engine().createGroupChat(QStringLiteral("Поход"), {boris.userId()}));
    AvatarCache avatars(noDownloads(), {avatarFolder.path(), std::chrono::seconds(30), 1 << 20});
    ContactNamesController names(ContactNamesStore(anna.device().preferences(), anna.userId(),
                                                   anna.device().storage()));

    Answers<std::optional<QString>> groupNames;
    Answers<std::optional<AvatarAction>> actions;
    Answers<std::optional<QByteArray>> images;
    Answers<bool> confirms;
    Answers<std::optional<UserRecord>> people;
    Answers<std::optional<QString>> aliases;
    // Titles of the removal questions, kept to see which name the user was shown.
    QStringList questions;
    QList<QPair<QString, QByteArray>> shown;
    struct Card
    {
        std::optional<QByteArray> key;
        FingerprintSource source;
        QString name;
    };
    QList<Card> cards;
    // Filled by position, so the order must follow the fields of GroupSettingsDialogs. The
    // wrappers drop arguments the scripted answers do not need, or record them for the checks
    // below.
    GroupSettingsDialogs dialogs{
        [&groupNames](QString) { return groupNames.dialog()(); },
        [&actions](bool) { return actions.dialog()(); },
        images.dialog(),
        [&shown](QString title, QByteArray bytes) { shown.append({title, bytes}); },
        [&confirms, &questions](QString title, QString) {
            questions.append(title);
            return confirms.dialog()();
        },
        people.dialog(),
        [&cards](std::optional<QByteArray> key, FingerprintSource source, QString name) {
            cards.append({key, source, name});
        },
        [&aliases](std::optional<QString>, QString) { return aliases.dialog()(); }};
    // The device's own store of pinned keys, so the member card finds the key that was pinned when
    // the person was added.
    TrustedIdentityStore &pins = anna.device().identities();
    GroupSettingsState state(
        group, anna.device().engine(), GroupsApi(anna.device().client()), &avatars, &names,
        [&pins](const QString &userId) { return pins.trustedIdentityKeyOf(userId); }, dialogs);

    // The unchanged name and an empty one send nothing.
    groupNames.queued = {QStringLiteral("Поход"), QString(), QStringLiteral("Сплав")};
    runTask(state.rename());
    runTask(state.rename());
    // changedGroup is set only after a change went through, so none here means that both names
    // were ignored.
    EXPECT_FALSE(state.changedGroup());
    runTask(state.rename());
    EXPECT_EQ(state.group().name, QStringLiteral("Сплав"));
    EXPECT_EQ(state.changedGroup()->name, QStringLiteral("Сплав"));

    // One answer for each of the four changeAvatar calls below: an accepted upload, a view, a
    // refused upload and a removal.
    actions.queued = {AvatarAction::gallery, AvatarAction::view, AvatarAction::gallery,
                      AvatarAction::remove};
    // Only the two gallery actions take an image.
    images.queued = {kJpeg, QByteArray("not a picture")};
    runTask(state.changeAvatar());
    ASSERT_TRUE(state.group().avatarUrl);
    EXPECT_FALSE(state.avatarUploading());
    EXPECT_EQ(avatars.cachedBytes(*state.group().avatarUrl), kJpeg);
    runTask(state.changeAvatar());
    ASSERT_EQ(shown.size(), 1);
    // The title is the new name, and the bytes come from the cache that the upload filled.
    EXPECT_EQ(shown[0], (QPair<QString, QByteArray>(QStringLiteral("Сплав"), kJpeg)));
    // A refused upload is the screen's error text and keeps the avatar.
    runTask(state.changeAvatar());
    EXPECT_TRUE(state.errorText());
    EXPECT_TRUE(state.group().avatarUrl);
    runTask(state.changeAvatar());
    EXPECT_FALSE(state.group().avatarUrl);
    // The error of the refused upload is gone because the next change clears it as it starts.
    EXPECT_FALSE(state.errorText());

    // Boris is in already: his name is the error and the members are fetched again.
    const MemberRecord borisMember = *std::find_if(
        group.members.begin(), group.members.end(),
        [&](const MemberRecord &m) { return m.userId == boris.userId(); });
    // The first answer must be refused and the second accepted.
    people.queued = {userOf(boris), userOf(carol)};
    runTask(state.addMembers());
    EXPECT_EQ(state.errorText(), AlreadyInGroup(borisMember.displayName).text());
    runTask(state.addMembers());
    EXPECT_FALSE(state.errorText());
    // Counts devices and not people, as each device has its own member record.
    const auto devicesOf = [&state](const QString &userId) {
        return std::count_if(state.members().begin(), state.members().end(),
                             [&](const MemberRecord &m) { return m.userId == userId; });
    };
    // A single addition brought in both of Carol's devices.
    EXPECT_EQ(devicesOf(carol.userId()), 2);

    // A local name is the shown name in the removal question; removal takes every device.
    aliases.queued = {QStringLiteral("Каролина")};
    // Either of Carol's two records will do, since the alias, the pinned key and the removal all
    // go by the user id.
    const MemberRecord carolMember = *std::find_if(
        state.members().begin(), state.members().end(),
        [&](const MemberRecord &m) { return m.userId == carol.userId(); });
    runTask(state.editMemberName(carolMember));
    EXPECT_EQ(names.aliasOf(carol.userId()), QStringLiteral("Каролина"));
    // Carol's key was pinned when she was added; a person nobody pinned shows the server's key.
    state.showMemberCard(carolMember);
    // A copy of Carol's record under an id without a pin, so the lookup gives none and the card
    // falls back to the key in the record.
    MemberRecord stranger = carolMember;
    stranger.userId = QStringLiteral("never-pinned");
    stranger.identityPublicKey = QByteArray("server key");
    state.showMemberCard(stranger);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].key, pins.trustedIdentityKeyOf(carol.userId()));
    // The comparison above would also hold for two empty values, so this makes sure there was a
    // key at all.
    EXPECT_TRUE(cards[0].key);
    EXPECT_EQ(cards[0].source, FingerprintSource::pinned);
    EXPECT_EQ(cards[0].name, QStringLiteral("Каролина"));
    EXPECT_EQ(cards[1].key, QByteArray("server key"));
    EXPECT_EQ(cards[1].source, FingerprintSource::server);

    // First a no, which must leave both devices in place, then a yes.
    confirms.queued = {false, true};
    runTask(state.removeMember(carolMember));
    EXPECT_EQ(devicesOf(carol.userId()), 2);
    runTask(state.removeMember(carolMember));
    // The question came up both times, with the alias in place of the display name.
    EXPECT_EQ(questions, QStringList(2, QStringLiteral("Исключить Каролина?")));
    // Only one device record was passed in, yet both are gone.
    EXPECT_EQ(devicesOf(carol.userId()), 0);
    EXPECT_FALSE(state.busy());
}

} // namespace

/*
 * Checks the group queries, and the conversion between groups and remembered chat records, on
 * small hand-made groups. Two people with two devices each, and a third with one, are enough to
 * tell a person from a device, which most of the peer rules turn on. Each test varies one flag or
 * member at a time, so a failure points at a single rule.
 */
#include "app/chats/group_queries.h"
#include "app/chats/known_chat_groups.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// Ids are plain Latin text, while the names are Cyrillic and have to be decoded as UTF-8.
MemberRecord member(const char *device, const char *user, const char *name)
{
    MemberRecord record;
    record.deviceId = QString::fromLatin1(device);
    record.userId = QString::fromLatin1(user);
    record.displayName = QString::fromUtf8(name);
    return record;
}

// The MLS group id is not empty, so a later check that it is empty shows it was cleared on
// purpose.
GroupRecord group(QList<MemberRecord> members, bool direct = false)
{
    GroupRecord record;
    record.id = QStringLiteral("g1");
    record.isDirect = direct;
    record.mlsGroupId = "mls";
    record.members = std::move(members);
    record.createdAt = QDateTime::fromMSecsSinceEpoch(1'000);
    return record;
}

// Matches the device id of kMyPhone; kMyComputer has the same user but another device.
const QString kMe = QStringLiteral("my-phone");
const MemberRecord kMyPhone = member("my-phone", "me", "Я");
const MemberRecord kMyComputer = member("my-pc", "me", "Я");
const MemberRecord kBorisPhone = member("b-phone", "boris", "Борис");
const MemberRecord kBorisPc = member("b-pc", "boris", "Борис");
const MemberRecord kCarol = member("c-phone", "carol", "Карина");

} // namespace

TEST(GroupQueriesTest, TitleFollowsNameNotesPeerGoneAndUntitledInThatOrder)
{
    // Only Carol has an alias, so Boris shows that a lookup without a result falls back to the
    // display name.
    const AliasOf aliases = [](const QString &userId) -> std::optional<QString> {
        if (userId == QStringLiteral("carol"))
            return QStringLiteral("Кара");
        return std::nullopt;
    };
    GroupRecord named = group({kMyPhone, kBorisPhone});
    // Assigning a null string still sets the optional, so the name is present and wins over the
    // peer's.
    named.name = QString();
    GroupRecord notes = group({kMyPhone, kMyComputer});
    notes.isSolo = true;
    GroupRecord namedNotes = notes;
    namedNotes.name = QStringLiteral("Покупки");
    struct Case
    {
        const char *name;
        GroupRecord group;
        QString title;
    };
    const Case cases[] = {
        {"an empty name counts", named, QString()},
        {"notes chat", notes, QStringLiteral("Заметки")},
        {"named notes chat", namedNotes, QStringLiteral("Покупки")},
        {"first other person", group({kMyPhone, kMyComputer, kBorisPhone, kCarol}),
         QStringLiteral("Борис")},
        {"alias wins", group({kCarol, kMyPhone}), QStringLiteral("Кара")},
        {"direct chat of own devices", group({kMyPhone, kMyComputer}, true),
         QStringLiteral("Собеседник недоступен")},
        {"group of own devices", group({kMyPhone, kMyComputer}), QStringLiteral("Без названия")},
        {"direct chat without members", group({}, true), QStringLiteral("Без названия")},
    };
    // The trace adds the case's name to a failure, which would otherwise show just the two titles.
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(displayTitle(each.group, kMe, aliases), each.title);
    }
}

TEST(GroupQueriesTest, PeerAvatarAndMemberNames)
{
    // With this device absent, the comparison is by device id, so the first member is taken.
    EXPECT_EQ(peerOf(group({kBorisPhone, kBorisPc}), kMe)->deviceId, kBorisPhone.deviceId)
        << "this device not a member: the first other device";
    // The computer comes first and has another device id, but it belongs to the same user and is
    // passed over.
    EXPECT_EQ(peerOf(group({kMyComputer, kMyPhone, kBorisPc}), kMe)->deviceId, kBorisPc.deviceId)
        << "own other devices are not the peer";
    EXPECT_TRUE(isPeerGone(group({kMyPhone, kMyComputer}, true), kMe));
    // The same members as above without the direct flag: a group of one's own devices has no peer
    // to lose.
    EXPECT_FALSE(isPeerGone(group({kMyPhone, kMyComputer}), kMe));

    MemberRecord withPhoto = kBorisPhone;
    withPhoto.avatarUrl = QStringLiteral("boris.jpg");
    GroupRecord direct = group({kMyPhone, withPhoto}, true);
    direct.avatarUrl = QStringLiteral("group.jpg");
    EXPECT_EQ(avatarUrlFor(direct, kMe), QStringLiteral("boris.jpg"));
    // With the direct flag off, the group's own picture is used although a member has a photo.
    GroupRecord chat = direct;
    chat.isDirect = false;
    EXPECT_EQ(avatarUrlFor(chat, kMe), QStringLiteral("group.jpg"));
    // The peer now has no photo, so a direct chat falls back to the group's picture.
    direct.members = {kMyPhone, kBorisPhone};
    EXPECT_EQ(avatarUrlFor(direct, kMe), QStringLiteral("group.jpg"));

    GroupRecord leaving = group({kMyPhone});
    // Carol is pending removal but no longer among the members, and her name is not taken from
    // there.
    leaving.pendingRemovals = {kCarol};
    EXPECT_EQ(memberName(leaving, kCarol.deviceId), QStringLiteral("Бывший участник"));
    EXPECT_EQ(memberName(leaving, kMe), QStringLiteral("Я"));
}

TEST(KnownChatGroupsTest, ClosedAndHiddenChatsAndTheRecordsOfListedGroups)
{
    GroupRecord direct = group({kMyPhone, kBorisPhone}, true);
    direct.lastMessageAt = QDateTime::fromMSecsSinceEpoch(5'000);
    const ChatRecord remembered = chatRecordOf(direct, kMe);
    EXPECT_EQ(remembered.title, QStringLiteral("Борис"));
    EXPECT_EQ(remembered.members.value(kBorisPhone.deviceId), QStringLiteral("Борис"));
    EXPECT_EQ(remembered.freshAt, direct.lastMessageAt);
    // The record of a chat that is not direct keeps no members.
    EXPECT_EQ(chatRecordOf(group({kMyPhone, kBorisPhone}), kMe).members.size(), 0);

    // Three records from one direct chat: one open, one closed, and one closed whose id "g1" is
    // that of the group still listed.
    ChatRecord open = remembered;
    open.id = QStringLiteral("open");
    ChatRecord closed = remembered;
    closed.id = QStringLiteral("closed");
    closed.closedAt = QDateTime::fromMSecsSinceEpoch(9'000);
    ChatRecord listed = remembered;
    listed.id = QStringLiteral("g1");
    listed.closedAt = closed.closedAt;
    const QList<ChatRecord> known{open, closed, listed};
    const QList<GroupRecord> groups{direct};

    // With the flag false the open chat is left out, and "g1" is left out because its group is
    // listed, so one remains.
    const QList<GroupRecord> onlyClosed = knownChatsAsGroups(known, groups, false, {});
    ASSERT_EQ(onlyClosed.size(), 1);
    EXPECT_EQ(onlyClosed[0].id, QStringLiteral("closed"));
    EXPECT_TRUE(onlyClosed[0].mlsGroupId.isEmpty()) << "a closed chat opens read-only";
    EXPECT_EQ(onlyClosed[0].name, QStringLiteral("Борис"));
    EXPECT_EQ(onlyClosed[0].members[0].displayName, QStringLiteral("Борис"));
    // Holds a time for the open chat only, so the closed one has to fall back to its record's
    // freshAt.
    const QHash<QString, QDateTime> last{
        {QStringLiteral("open"), QDateTime::fromMSecsSinceEpoch(7)}};
    // With the flag true both unlisted chats come back in the order of the records, and the open
    // one keeps its MLS group id.
    const QList<GroupRecord> all = knownChatsAsGroups(known, groups, true, last);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].mlsGroupId, QByteArray("mls"));
    EXPECT_EQ(all[0].lastMessageAt, QDateTime::fromMSecsSinceEpoch(7));
    EXPECT_EQ(all[1].lastMessageAt, closed.freshAt);
    // Goes by the records alone, so "g1" counts as closed here although its group is listed.
    EXPECT_EQ(closedChatIds(known),
              (QSet<QString>{QStringLiteral("closed"), QStringLiteral("g1")}));

    ChatRecord hidden = listed;
    // Hidden up to 10 messages: a count of 10 with nothing new stays hidden, while one new message
    // or a count of 11 shows the chat again. The last check uses a record with another id, which
    // does not hide this group.
    hidden.hiddenUpTo = 10;
    GroupRecord counted = direct;
    counted.messageCount = 10;
    EXPECT_TRUE(isChatHidden({hidden}, counted, 0));
    EXPECT_FALSE(isChatHidden({hidden}, counted, 1)) << "a new message brings it back";
    counted.messageCount = 11;
    EXPECT_FALSE(isChatHidden({hidden}, counted, 0));
    EXPECT_FALSE(isChatHidden({open}, counted, 0));
}

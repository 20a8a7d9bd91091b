/*
 * Checks sorting, unread counting, island grouping and searching one by one, then all of them
 * together through assembleChatList. Small builders make the chats and islands, with ages in
 * minutes before a fixed time. describe and ids turn results into short texts, so that an expected
 * list can be read as one line.
 */
#include "app/ui/home/chat_list_entries.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kiveta;

// Readable failures for texts.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kOwnDevice = QStringLiteral("d-own");
// A fixed time keeps the ages, and so the order, independent of the clock.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0));

MemberRecord member(const QString &device, const QString &user, const QString &name,
                    std::optional<QString> username = std::nullopt)
{
    MemberRecord m;
    m.deviceId = device;
    m.userId = user;
    m.displayName = name;
    m.username = std::move(username);
    return m;
}

// A group with this device among its members; `minutesAgo` is its last message.
GroupRecord group(const QString &id, int minutesAgo, std::optional<QString> name = QString())
{
    // The name has three cases: left out, the chat is named by its id; given, it is used as it is;
    // nullopt leaves the chat unnamed, so that a search has to go by the peer.
    GroupRecord g;
    g.id = id;
    g.name = name && name->isEmpty() ? std::optional<QString>(id) : name;
    g.createdAt = kNow.addDays(-30);
    g.lastMessageAt = kNow.addSecs(-60 * minutesAgo);
    g.members = {member(kOwnDevice, QStringLiteral("u-own"), QStringLiteral("Я"))};
    return g;
}

// Unnamed, with this device and the peer as its two members, so the peer's name or alias is what
// it is shown by.
GroupRecord direct(const QString &id, int minutesAgo, const MemberRecord &peer)
{
    GroupRecord g = group(id, minutesAgo, std::nullopt);
    g.isDirect = true;
    g.members.append(peer);
    return g;
}

// Also unnamed: the title has to come from the layout or the default.
GroupRecord notes(const QString &id, int minutesAgo)
{
    GroupRecord g = group(id, minutesAgo, std::nullopt);
    g.isSolo = true;
    return g;
}

Island island(const QString &id, bool solo = false)
{
    Island i;
    i.id = id;
    i.title = id;
    i.solo = solo;
    return i;
}

// "a", "[work: b c | 3 !]" for an island with its chats, unread sum and the unmuted mark.
QString describe(const QList<ChatListEntry> &entries)
{
    // Entries are joined in list order. An island without chats reads "[work:]", and a sum of 0 is
    // left out together with its mark, so a wrong unmutedUnread on an island with no unread
    // messages would not show here.
    QStringList parts;
    for (const ChatListEntry &entry : entries) {
        if (const auto *chat = std::get_if<ChatListChatEntry>(&entry)) {
            parts << chat->chat.id;
            continue;
        }
        const auto &e = std::get<ChatListIslandEntry>(entry);
        QStringList chats;
        for (const GroupRecord &c : e.chats)
            chats << c.id;
        QString text = QStringLiteral("[") + e.island.title + QStringLiteral(":");
        if (!chats.isEmpty())
            text += QLatin1Char(' ') + chats.join(QLatin1Char(' '));
        if (e.unreadSum > 0)
            text += QStringLiteral(" | ") + QString::number(e.unreadSum) +
                    (e.unmutedUnread ? QStringLiteral(" !") : QString());
        parts << text + QLatin1Char(']');
    }
    return parts.join(QStringLiteral(", "));
}

QStringList ids(const QList<GroupRecord> &chats)
{
    QStringList out;
    for (const GroupRecord &c : chats)
        out << c.id;
    return out;
}

TEST(ChatListEntriesTest, PinnedFirstThenTheLatestActivity)
{
    GroupRecord old = group(QStringLiteral("old"), 50);
    GroupRecord fresh = group(QStringLiteral("fresh"), 10);
    GroupRecord bumped = group(QStringLiteral("bumped"), 90);
    GroupRecord silent = group(QStringLiteral("silent"), 0);
    // At 0 minutes it would come first among the unpinned chats; without a last message only its
    // creation 30 days ago counts, which puts it last.
    silent.lastMessageAt.reset();
    GroupRecord pinned = group(QStringLiteral("pinned"), 500);
    PinnedMuted pm;
    // The pinned chat is the oldest by last message, 500 minutes, so only the pin can bring it to
    // the top.
    pm.pinned.add(pinned.id);
    // A recorded activity time outranks the last message time; the creation time comes last.
    const QHash<QString, QDateTime> activity{{bumped.id, kNow.addSecs(-5)}};
    // The recorded activity 5 seconds ago lifts "bumped" over "fresh" at 10 minutes, although its
    // last message is 90 minutes old.
    EXPECT_EQ(ids(sortChatsForList({old, silent, fresh, pinned, bumped}, pm, activity)),
              (QStringList{"pinned", "bumped", "fresh", "old", "silent"}));
}

TEST(ChatListEntriesTest, UnreadCountsFollowTheReadCursor)
{
    struct Case
    {
        qint64 messages;
        // None leaves the chat out of the cursors altogether, which must count as nothing read: 5
        // messages give 5.
        std::optional<qint64> cursor;
        qint64 fresh;
        qint64 expected;
    };
    const Case cases[] = {
        {10, 4, 0, 6},
        {10, 4, 2, 8},
        {5, std::nullopt, 0, 5},
        {5, 5, 0, 0},
        // A cursor past the count (history this device has not fetched) counts only the new.
        {10, 12, 3, 3},
        {10, 12, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.messages << " " << c.cursor.value_or(-1) << " " << c.fresh);
        GroupRecord g = group(QStringLiteral("g"), 1);
        g.messageCount = c.messages;
        QMap<QString, qint64> cursors;
        if (c.cursor)
            cursors.insert(g.id, *c.cursor);
        const UnreadCounts unread = countUnread({g}, cursors, {{g.id, c.fresh}});
        // The third row, for example: 10 messages less 4 read plus no new ones would be 6, and
        // with its own missing cursor it is 5 - 0 = 5.
        EXPECT_EQ(unread.value(g.id, 0), c.expected);
        // A count of 0 must be absent from the result, not stored as 0, since assembleChatList
        // takes each entry as an unread chat.
        EXPECT_EQ(unread.contains(g.id), c.expected > 0);
    }
}

TEST(ChatListEntriesTest, ChatsFallIntoIslandsWithTheNotesIslandBelowThePinned)
{
    IslandLayout layout;
    layout.islands = {island(QStringLiteral("work")), island(QStringLiteral("empty")),
                      island(QStringLiteral("home"))};
    layout.chats.insert(QStringLiteral("b"), QStringLiteral("work"));
    layout.chats.insert(QStringLiteral("c"), QStringLiteral("work"));
    // In an island and pinned at once: the pin wins and the chat stays outside.
    layout.chats.insert(QStringLiteral("p"), QStringLiteral("work"));
    // Points to an island the layout doesn't have, so the chat must be listed on its own instead
    // of vanishing.
    layout.chats.insert(QStringLiteral("lost"), QStringLiteral("gone"));
    layout.chats.insert(QStringLiteral("h"), QStringLiteral("home"));
    PinnedMuted pm;
    pm.pinned.add(QStringLiteral("p"));
    // One of the two chats in "work" is muted, so its sum of 2 + 1 = 3 keeps the mark; the only
    // chat in "home" is muted, so its 4 has none.
    pm.muted.add(QStringLiteral("c"));
    pm.muted.add(QStringLiteral("h"));
    const UnreadCounts unread{
        {QStringLiteral("b"), 2}, {QStringLiteral("c"), 1}, {QStringLiteral("h"), 4}};

    IslandLayout withSolo = layout;
    Island solo = island(QStringLiteral("solo"), true);
    solo.title = QStringLiteral("Мои записи");
    // Put between the other islands on purpose: its stored position must not affect where it is
    // shown.
    withSolo.islands.insert(1, solo);

    struct Case
    {
        const char *name;
        QList<GroupRecord> sorted;
        IslandLayout layout;
        PinnedMuted pinnedMuted;
        QString expected;
    };
    // In the second case "b" opens "work" in third place, and "c" joins it there although "home"
    // and "lost" come in between. "empty" has no chat and goes last.
    const Case cases[] = {
        {"no islands, no notes: the chats in order",
         {group("p", 1), group("b", 2), group("c", 3)},
         IslandLayout{},
         pm,
         "p, b, c"},
        {"islands at their first chat, a pinned chat outside, empty islands at the end",
         {group("p", 1), group("a", 2), group("b", 3), group("h", 4), group("lost", 5),
          group("c", 6)},
         layout,
         pm,
         "p, a, [work: b c | 3 !], [home: h | 4], lost, [empty:]"},
        {"the notes island right below the pinned, though its chat is the latest",
         {group("p", 5), notes("n", 1), group("a", 2)},
         withSolo,
         pm,
         "p, [Мои записи: n], a, [work:], [empty:], [home:]"},
        {"an unsaved notes island when the layout has none",
         {notes("n", 1), group("a", 2)},
         IslandLayout{},
         PinnedMuted{},
         "[Необитаемый остров: n], a"},
        {"only pinned chats: the notes island follows them",
         {group("p", 1)},
         withSolo,
         pm,
         "p, [Мои записи:], [work:], [empty:], [home:]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are the same in every case; they show only where a chat with unread messages
        // lands in an island.
        EXPECT_EQ(describe(buildChatListEntries(c.sorted, c.layout, c.pinnedMuted, unread)),
                  c.expected);
    }
}

TEST(ChatListEntriesTest, SearchMatchesNamesNicksAndAliasesFolded)
{
    const MemberRecord ezhi = member(QStringLiteral("d-e"), QStringLiteral("u-e"),
                                     QStringLiteral("Ежи"), QStringLiteral("hedgehog"));
    // The same person is the peer in a direct chat, a named group and an unnamed group, so each
    // query tells which of their names a kind of chat is searched by.
    const GroupRecord chat = direct(QStringLiteral("dm"), 1, ezhi);
    GroupRecord team = group(QStringLiteral("team"), 2, QStringLiteral("Ёлки"));
    team.members.append(ezhi);
    // Shown by the peer's alias, yet not direct: it is found by the alias but not by the name or
    // username beneath it.
    GroupRecord unnamed = group(QStringLiteral("unnamed"), 3, std::nullopt);
    unnamed.members.append(ezhi);
    const AliasOf alias = [](const QString &user) -> std::optional<QString> {
        if (user == QStringLiteral("u-e"))
            return QStringLiteral("Колючий");
        return std::nullopt;
    };
    struct Case
    {
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        // The alias stands in for the name, yet a direct chat still matches the person's own
        // name and nick.
        {"колюч", {"dm", "unnamed"}}, {"ёж", {"dm"}}, {"HEDGE", {"dm"}}, {"елк", {"team"}},
        {"нет такого", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // matchesChatSearch expects folded text, so the query is lowered and its "ё" turned into
        // "е" here; "ёж" becomes "еж" and matches "Ежи".
        const QString folded = c.query.toLower().replace(QChar(0x0451), QChar(0x0435));
        QStringList found;
        for (const GroupRecord &g : {chat, team, unnamed}) {
            if (matchesChatSearch(g, folded, kOwnDevice, alias))
                found << g.id;
        }
        EXPECT_EQ(found, c.expected);
    }
}

TEST(ChatListEntriesTest, TheAssembledListHidesTitlesCountsAndSearches)
{
    ChatListSource source;
    source.ownDeviceId = kOwnDevice;
    GroupRecord hidden = group(QStringLiteral("hidden"), 1);
    // The message count and hiddenUpTo work together: 10 + 2 = 12 doesn't pass the mark of 12,
    // while 10 + 3 = 13 does.
    hidden.messageCount = 10;
    GroupRecord a = group(QStringLiteral("a"), 2, QStringLiteral("Ежи"));
    a.messageCount = 3;
    GroupRecord muted = group(QStringLiteral("muted"), 3);
    muted.messageCount = 2;
    source.groups = {hidden, a, muted, notes(QStringLiteral("n"), 4)};
    ChatRecord hiddenRecord;
    hiddenRecord.id = hidden.id;
    hiddenRecord.hiddenUpTo = 12;
    ChatRecord closed;
    closed.id = QStringLiteral("closed");
    closed.title = QStringLiteral("Старый чат");
    // Two days old, so it sorts behind every listed group, and closed, so it is listed without
    // includeAllKnown.
    closed.closedAt = kNow.addDays(-2);
    closed.freshAt = kNow.addDays(-2);
    source.knownChats = {hiddenRecord, closed};
    source.pinnedMuted.muted.add(muted.id);
    // No notes island is stored, so the one in the results is the unsaved one, made because "n" is
    // a solo chat.
    source.layout.islands = {island(QStringLiteral("work"))};
    source.layout.chats.insert(muted.id, QStringLiteral("work"));

    // Hidden up to 12: 10 messages and 2 new keep it hidden, a third brings it back.
    source.newMessageCounts = {{hidden.id, 2}};
    ChatList list = assembleChatList(source);
    EXPECT_EQ(describe(list.entries), "[Необитаемый остров: n], a, [work: muted], closed");
    EXPECT_EQ(list.entries.size(), 4);
    EXPECT_EQ(std::get<ChatListIslandEntry>(list.entries[0]).chats[0].name, kNotesChatTitle);
    // Without read cursors nothing counts as unread.
    EXPECT_TRUE(list.unread.isEmpty());
    EXPECT_FALSE(list.unmutedUnread);

    source.newMessageCounts = {{hidden.id, 3}};
    // "a" is read up to its 3 messages and drops out. "hidden" has 10 - 10 + 3 = 3 unread, and
    // "muted" has no cursor, so both of its messages count.
    source.readCursors = QMap<QString, qint64>{{a.id, 3}, {hidden.id, 10}};
    source.layout.soloChats.insert(QStringLiteral("n"),
                                   SoloChatEntry{QStringLiteral("Дневник"), {}});
    list = assembleChatList(source);
    EXPECT_EQ(describe(list.entries),
              "[Необитаемый остров: n], hidden, a, [work: muted | 2], closed");
    EXPECT_EQ(list.unread, (UnreadCounts{{hidden.id, 3}, {muted.id, 2}}));
    EXPECT_EQ(std::get<ChatListIslandEntry>(list.entries[0]).chats[0].name,
              QStringLiteral("Дневник"));
    // Comes from "hidden" alone, as the other unread chat is muted.
    EXPECT_TRUE(list.unmutedUnread);

    // A search lists the matches alone, without islands.
    source.searchText = QStringLiteral("  ёж ");
    // The spaces around the query are trimmed, and the match is the chat's name "Ежи".
    list = assembleChatList(source);
    EXPECT_TRUE(list.searching);
    EXPECT_EQ(describe(list.entries), "a");
    EXPECT_EQ(ids(list.chats), QStringList{"a"});
    source.searchText = QStringLiteral("дневн");
    // The title from the layout is set before the search runs, so the notes chat is found by it,
    // and is listed as a plain chat.
    EXPECT_EQ(describe(assembleChatList(source).entries), "n");
}

} // namespace

/*
 * Checks how group records, messages and drafts turn into the texts and rows of the chat list,
 * against a clock fixed at kNow so that day words and weekdays come out the same on any date.
 * Small builders make records with sensible defaults, and the tests change just the fields a case
 * is about. Most tests run a table of cases, with SCOPED_TRACE naming the case that failed. The
 * last one goes through the whole list, where an island adds rows for its chats or hides them.
 */
#include "app/ui/home/chat_list_rows.h"

#include "app/core/local_time.h"

#include <gtest/gtest.h>

using namespace kiveta;

// Lets a failed EXPECT_EQ print the text itself. It stands outside the unnamed namespace because
// GoogleTest finds PrintTo by argument-dependent lookup, which searches the namespace QString is
// declared in.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kOwnDevice = QStringLiteral("d-own");
// A Saturday noon, local time.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0));

MemberRecord member(const QString &device, const QString &user, const QString &name)
{
    MemberRecord m;
    m.deviceId = device;
    m.userId = user;
    m.displayName = name;
    return m;
}

// Three devices but two people: Anna has two, so a count of members must give 2 and not 3, and a
// message from either device must lead to the same name. A direct chat is left without a name.
// createdAt is thirty days back, far from any time the tests expect to see.
GroupRecord chat(const QString &id, bool direct = false)
{
    GroupRecord g;
    g.id = id;
    g.isDirect = direct;
    g.createdAt = kNow.addDays(-30);
    g.members = {
        member(kOwnDevice, QStringLiteral("u-own"), QStringLiteral("Я")),
        member(QStringLiteral("d-anna"), QStringLiteral("u-anna"), QStringLiteral("Анна")),
        member(QStringLiteral("d-anna2"), QStringLiteral("u-anna"), QStringLiteral("Анна"))};
    if (!direct)
        g.name = QStringLiteral("Поход");
    return g;
}

// The time is one minute before kNow, so a row that falls back on the message's own time reads
// "11:59". With the default empty sender the message matches no member of chat().
Message message(const QString &text, bool own = false, const QString &sender = QString())
{
    Message m;
    m.decrypted = true;
    m.own = own;
    m.senderDeviceId = sender;
    m.payload.text = text;
    m.time = fromMillis(kNow.addSecs(-60).toMSecsSinceEpoch());
    return m;
}

TEST(ChatListRowsTest, TileTimesByDayAndAFutureTimeAsItsTimeOfDay)
{
    struct Case
    {
        QDateTime time;
        QString expected;
    };
    // Weekday names reach back less than a week: Monday the 9th is five days before and gives
    // "Пн", while Saturday the 7th is seven days before and gives "07.03", since "Сб" could be
    // taken for today. The date has no year even across New Year.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 14), QTime(9, 5)), "09:05"},
        {QDateTime(QDate(2026, 3, 13), QTime(23, 59)), "Вчера"},
        {QDateTime(QDate(2026, 3, 11), QTime(8, 0)), "Ср"},
        {QDateTime(QDate(2026, 3, 9), QTime(8, 0)), "Пн"},
        {QDateTime(QDate(2026, 3, 7), QTime(8, 0)), "07.03"},
        {QDateTime(QDate(2025, 12, 31), QTime(8, 0)), "31.12"},
        // A sender's clock ahead of ours: later today, tomorrow, next week.
        {QDateTime(QDate(2026, 3, 14), QTime(18, 30)), "18:30"},
        {QDateTime(QDate(2026, 3, 15), QTime(7, 15)), "07:15"},
        {QDateTime(QDate(2026, 3, 21), QTime(10, 0)), "10:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(tileTimeText(c.time, kNow), c.expected);
    }
}

TEST(ChatListRowsTest, PreviewTexts)
{
    GroupRecord notes = chat(QStringLiteral("n"));
    notes.isSolo = true;
    Message undecrypted = message(QString());
    undecrypted.decrypted = false;
    Message ownUndecrypted = undecrypted;
    ownUndecrypted.own = true;
    // The old text stays in the record on purpose: the expected preview shows the deletion notice
    // in its place.
    Message deleted = message(QStringLiteral("было"), true);
    deleted.deleted = true;
    Message file = message(QString(), false, QStringLiteral("d-anna"));
    file.payload.files.append(AttachmentRecord{});
    // Twenty hidden characters are expected as eight dots, so the preview gives away neither the
    // text nor its length.
    Message spoiler = message(QString(20, QLatin1Char('x')), true);
    spoiler.payload.formats = {{0, 20, FormatStyle::spoiler}};
    // The alias differs from the display name "Анна" in the member record, so an expected "Аня"
    // proves that the alias wins.
    const AliasOf alias = [](const QString &user) -> std::optional<QString> {
        return user == QStringLiteral("u-anna") ? std::optional<QString>(QStringLiteral("Аня"))
                                                : std::nullopt;
    };
    struct Case
    {
        const char *name;
        GroupRecord chat;
        bool closed;
        std::optional<Message> last;
        QString expected;
    };
    // The sender prefix depends on the chat and on the sender. Own messages get "Вы: " even in a
    // direct chat, the peer of a direct chat gets none, and "d-gone", which is not among the
    // members, gets none either instead of an empty name. The last case has neither text nor
    // files, so nothing follows the prefix.
    const Case cases[] = {
        {"closed", chat("g"), true, std::nullopt, "Чат закрыт"},
        {"notes", notes, false, std::nullopt, "Записей пока нет"},
        {"direct", chat("d", true), false, std::nullopt, "Сообщений пока нет"},
        {"group counts people", chat("g"), false, std::nullopt, "Участников: 2"},
        {"not decrypted", chat("g"), false, undecrypted, "Сообщение не удалось расшифровать"},
        {"own not decrypted", chat("g"), false, ownUndecrypted, "Текст сообщения не сохранился"},
        {"own in a direct chat", chat("d", true), false, message("привет", true), "Вы: привет"},
        {"deleted", chat("g"), false, deleted, "Вы: Сообщение удалено"},
        {"member by alias", chat("g"), false, file, "Аня: Вложение"},
        {"a former member", chat("g"), false, message("пока", false, "d-gone"), "пока"},
        {"the peer in a direct chat", chat("d", true), false, message("да", false, "d-anna"), "да"},
        {"spoiler", chat("g"), false, spoiler, "Вы: ••••••••"},
        {"a sticker alone", chat("g"), false, message("", false, "d-anna2"), "Аня: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chatPreviewText(c.chat, c.closed, c.last, alias), c.expected);
    }
}

TEST(ChatListRowsTest, TheSecondLineAndTheMarksOfARow)
{
    ChatRowContext context;
    context.ownDeviceId = kOwnDevice;
    context.now = kNow;
    const GroupRecord g = chat(QStringLiteral("g"));
    context.lastMessages.insert(g.id, message(QStringLiteral("в субботу"), false, "d-anna"));
    struct Case
    {
        const char *name;
        qint64 unread;
        std::optional<QString> draft;
        bool muted;
        ChatRowLine kind;
        QString line;
        bool emphasised;
    };
    // The line is chosen in the order draft, unread, preview. A draft is trimmed first, so one of
    // three spaces counts as absent and the unread line shows. The wording tells one message from
    // several, while the number itself stays in row.unread. Muting changes the emphasis and not
    // the words.
    const Case cases[] = {
        {"read", 0, std::nullopt, false, ChatRowLine::preview, "Анна: в субботу", false},
        {"a draft wins over unread", 1, " взять палатку ", false, ChatRowLine::draft,
         "взять палатку", true},
        {"a blank draft does not", 1, "   ", false, ChatRowLine::unread, "Новое сообщение", true},
        {"several", 1234, std::nullopt, false, ChatRowLine::unread, "Новые сообщения", true},
        {"muted is not emphasised", 2, std::nullopt, true, ChatRowLine::unread, "Новые сообщения",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatRowContext ctx = context;
        // A count of zero adds no entry, so the "read" case also checks that a chat missing from
        // the map has 0 unread.
        if (c.unread)
            ctx.unread.insert(g.id, c.unread);
        if (c.draft)
            ctx.drafts.insert(g.id, ChatDraft{.text = *c.draft});
        if (c.muted)
            ctx.pinnedMuted.muted.add(g.id);
        const ChatListRow row = chatRow(g, ctx);
        EXPECT_EQ(row.lineKind, c.kind);
        EXPECT_EQ(row.line, c.line);
        EXPECT_EQ(row.emphasised, c.emphasised);
        EXPECT_EQ(row.unread, c.unread);
    }

    // The time: the recorded activity, else the last message time of the list, else the message.
    GroupRecord timed = g;
    // Each step adds a source that outranks the one before, though its time is earlier: 11:59
    // today, then yesterday, then 08:01 today. Picking the latest of the three would fail here.
    EXPECT_EQ(chatRow(timed, context).time, "11:59");
    timed.lastMessageAt = QDateTime(QDate(2026, 3, 13), QTime(10, 0));
    EXPECT_EQ(chatRow(timed, context).time, "Вчера");
    context.activityTimes.insert(g.id, QDateTime(QDate(2026, 3, 14), QTime(8, 1)));
    EXPECT_EQ(chatRow(timed, context).time, "08:01");
    context.lastMessages.clear();
    context.activityTimes.clear();
    // This takes g and not timed, which still has lastMessageAt. With no source left the time is
    // empty: createdAt does not stand in for it.
    EXPECT_EQ(chatRow(g, context).time, QString());
}

TEST(ChatListRowsTest, AnIslandShowsItsChatsOnlyWhileExpanded)
{
    ChatRowContext context;
    context.ownDeviceId = kOwnDevice;
    context.now = kNow;
    context.unread = {{QStringLiteral("b"), 3}};
    context.shownChatId = QStringLiteral("b");
    ChatListIslandEntry island;
    island.island.id = QStringLiteral("w");
    island.island.title = QStringLiteral("Работа");
    island.chats = {chat(QStringLiteral("b")), chat(QStringLiteral("c"))};
    island.unreadSum = 3;
    island.unmutedUnread = true;
    // Laid out as rows this gives 0 for chat "a", 1 for the island header, 2 for "b" and 3 for
    // "c"; the checks below rely on these positions.
    const QList<ChatListEntry> expanded{ChatListChatEntry{chat(QStringLiteral("a"))}, island};

    QList<ChatListRow> rows = chatListRows(expanded, context);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].kind, ChatListRow::Kind::island);
    EXPECT_EQ(rows[1].key, "island:w");
    EXPECT_EQ(rows[1].chatCount, 2);
    EXPECT_FALSE(rows[1].badgeMuted);
    EXPECT_FALSE(rows[0].inIsland);
    EXPECT_TRUE(rows[2].inIsland && rows[3].inIsland);
    EXPECT_TRUE(rows[2].selected);
    // No time is read out, because this chat has no message, activity or last message time and the
    // empty part is left out.
    EXPECT_EQ(rows[2].accessibleText(), "Поход. Новые сообщения. Непрочитанных: 3");
    EXPECT_EQ(rows[1].accessibleText(), "Работа, чатов: 2, непрочитанных: 3, развёрнут");

    island.island.collapsed = true;
    // Folding drops the rows of "b" and "c", but the header keeps the sum of 3, so unread messages
    // inside a folded island still show.
    rows = chatListRows({ChatListChatEntry{chat(QStringLiteral("a"))}, island}, context);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].unreadSum, 3);
}

} // namespace

/*
 * Tests the menu builders as plain functions, without widgets. described() flattens a model to one
 * string per entry, so that order, labels, subtitles and flags are compared in one go; icons,
 * actions and island ids are not in those strings and are asserted on the model itself. The chat
 * menu cases start from groupInput() and change just what the case is about, while the island
 * tests build their islands and chat lists in place.
 */
#include "app/ui/home/chat_menu_entries.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// One line per entry: a leading "— " for a divider before it, the subtitle in brackets, "off"
// for a disabled entry, "warn" for the warning colour, "✓" for the picker's mark.
QStringList described(const MenuSheetModel &menu)
{
    QStringList lines;
    // Only the subtitle of the header is described, so the title needs its own check. The picker
    // has no header, which makes a line's index there equal to its entry's index.
    if (menu.header)
        lines << QStringLiteral("# ") + menu.header->subtitle;
    for (const MenuEntry &entry : menu.entries) {
        QString line = (entry.dividerBefore ? QStringLiteral("— ") : QString()) + entry.label;
        if (!entry.subtitle.isEmpty())
            line += QStringLiteral(" [") + entry.subtitle + QLatin1Char(']');
        if (!entry.enabled)
            line += QStringLiteral(" off");
        if (entry.warning)
            line += QStringLiteral(" warn");
        if (entry.checked)
            line += QStringLiteral(" ✓");
        lines << line;
    }
    return lines;
}

MemberRecord member(const QString &device, const QString &user)
{
    MemberRecord m;
    m.deviceId = device;
    m.userId = user;
    return m;
}

// The common starting point: a group of two people, neither pinned nor muted, on no island.
ChatMenuInput groupInput()
{
    ChatMenuInput input;
    input.chat.id = QStringLiteral("g1");
    // Two devices of one person count once.
    input.chat.members = {member(QStringLiteral("d1"), QStringLiteral("u1")),
                          member(QStringLiteral("d2"), QStringLiteral("u1")),
                          member(QStringLiteral("d3"), QStringLiteral("u2"))};
    input.title = QStringLiteral("Поход");
    // Set here because the input defaults to offline, which would disable the leave entry.
    input.online = true;
    return input;
}

struct ChatMenuCase
{
    const char *name;
    // Applied to a fresh groupInput() for each case, so one case cannot affect the next.
    std::function<void(ChatMenuInput &)> change;
    QStringList expected;
    // The action expected on the last entry. Cases that end in leaving the chat rely on the
    // default.
    MenuAction removeAction = MenuAction::leaveChat;
};

TEST(ChatMenuEntriesTest, EachChatGetsItsEntrySetWithItsStatesAndSubtitles)
{
    const QList<ChatMenuCase> cases = {
        {"a group online",
         [](ChatMenuInput &) {},
         {QStringLiteral("# Участников: 2"), QStringLiteral("Закрепить"),
          QStringLiteral("Отключить уведомления [Сервер об этом не узнает]"),
          QStringLiteral("На остров… [Сейчас вне островов]"),
          QStringLiteral("— Выйти из группы [Сообщения удалятся с устройства] warn")}},
        {"a pinned, muted direct chat on an island, offline",
         [](ChatMenuInput &in) {
             // Being direct changes the wording and icon of the last entry but not its action, so
             // this case keeps the default removeAction.
             in.chat.isDirect = true;
             in.pinned = in.muted = true;
             in.online = false;
             in.islandTitle = QStringLiteral("Работа");
         },
         {QStringLiteral("# Личный чат"), QStringLiteral("Открепить"),
          QStringLiteral("Включить уведомления [Сервер об этом не узнает]"),
          QStringLiteral("На остров… [Работа]"),
          QStringLiteral("— Удалить чат [Нужна связь с сервером] off")}},
        {"a closed chat, even offline",
         [](ChatMenuInput &in) {
             in.closed = true;
             // Going offline here proves that forgetting a closed chat does not wait for the
             // server: the expected line has no "off".
             in.online = false;
         },
         {QStringLiteral("# Вас больше нет в этом чате"),
          QStringLiteral("Удалить чат [Сообщения удалятся с устройства] warn")},
         MenuAction::forgetChat},
        {"a direct chat whose peer is gone",
         [](ChatMenuInput &in) {
             in.chat.isDirect = true;
             // The gone peer has to win over the direct chat's usual second line and cut the menu
             // down to one entry.
             in.peerGone = true;
         },
         {QStringLiteral("# Собеседника здесь больше нет"),
          QStringLiteral("Удалить чат [Сообщения удалятся с устройства] warn")}},
        {"one of two chats for yourself",
         [](ChatMenuInput &in) {
             in.chat.isSolo = true;
             // Two is the smallest count at which deleting is enabled.
             in.soloChats = 2;
         },
         {QStringLiteral("# Чат для себя"),
          QStringLiteral("Переименовать [Название знает только ваш аккаунт]"),
          QStringLiteral("Отключить уведомления"),
          QStringLiteral("— Удалить чат [Сообщения удалятся навсегда] warn")},
         MenuAction::deleteSoloChat},
        {"the last chat for yourself",
         [](ChatMenuInput &in) {
             in.chat.isSolo = true;
             // One below that threshold while still online, so the subtitle must give the
             // last-chat reason and not the server one.
             in.soloChats = 1;
         },
         {QStringLiteral("# Чат для себя"),
          QStringLiteral("Переименовать [Название знает только ваш аккаунт]"),
          QStringLiteral("Отключить уведомления"),
          QStringLiteral("— Удалить чат [Последний чат острова не удалить] off")},
         MenuAction::deleteSoloChat},
        {"a chat for yourself offline",
         [](ChatMenuInput &in) {
             in.chat.isSolo = true;
             // Three chats rule out the last-chat reason, which leaves the missing connection as
             // the only cause of the disabled entry.
             in.soloChats = 3;
             in.online = false;
         },
         {QStringLiteral("# Чат для себя"),
          QStringLiteral("Переименовать [Название знает только ваш аккаунт]"),
          QStringLiteral("Отключить уведомления"),
          QStringLiteral("— Удалить чат [Нужна связь с сервером] off")},
         MenuAction::deleteSoloChat},
    };
    for (const ChatMenuCase &c : cases) {
        ChatMenuInput input = groupInput();
        c.change(input);
        const MenuSheetModel menu = chatMenu(input);
        EXPECT_EQ(described(menu), c.expected) << c.name << ": " << described(menu).join(QLatin1Char('\n')).toStdString();
        // In each of these entry sets the entry that removes or leaves the chat comes last, so
        // checking the last action is enough.
        EXPECT_EQ(menu.entries.last().action, c.removeAction) << c.name;
        EXPECT_EQ(menu.header->title, QStringLiteral("Поход"));
    }
}

TEST(ChatMenuEntriesTest, IconsFollowThePinAndMuteStates)
{
    ChatMenuInput input = groupInput();
    MenuSheetModel menu = chatMenu(input);
    // The positions in a group's or direct chat's menu are 0 pin, 1 mute, 2 move to an island, 3
    // leave.
    EXPECT_EQ(menu.entries[0].icon, LineIcon::pin);
    EXPECT_EQ(menu.entries[1].icon, LineIcon::bellOff);
    EXPECT_EQ(menu.entries[3].icon, LineIcon::logout);
    input.pinned = input.muted = true;
    // Made direct as well, so that the last icon changes from the logout sign to the remove sign.
    input.chat.isDirect = true;
    menu = chatMenu(input);
    EXPECT_EQ(menu.entries[0].icon, LineIcon::pinFilled);
    EXPECT_EQ(menu.entries[1].icon, LineIcon::bell);
    EXPECT_EQ(menu.entries[3].icon, LineIcon::remove);
}

TEST(ChatMenuEntriesTest, IslandMenusAndTheSoloSheetFollowTheirChatsAndLimits)
{
    const Island island{QStringLiteral("i1"), QStringLiteral("Работа"), std::nullopt, false, false};
    // An island without chats: the header says so and the mute entry is off, yet the island can
    // still be renamed and removed.
    EXPECT_EQ(described(islandMenu(island, IslandMenu{})),
              (QStringList{QStringLiteral("# Пока пусто"), QStringLiteral("Переименовать"),
                           QStringLiteral("Отключить уведомления [Сразу во всех чатах острова] off"),
                           QStringLiteral("— Убрать остров [Чаты останутся в списке]")}));
    const IslandMenu twoMuted{{QStringLiteral("a"), QStringLiteral("b")}, true};
    // The first three lines are enough, as the removal entry was covered above. The missing "off"
    // shows that muting is enabled once there are chats.
    EXPECT_EQ(described(islandMenu(island, twoMuted)).mid(0, 3),
              (QStringList{QStringLiteral("# Чатов: 2"), QStringLiteral("Переименовать"),
                           QStringLiteral("Включить уведомления [Сразу во всех чатах острова]")}));

    // The last flag marks the island as the solo one.
    const Island solo{QStringLiteral("s"), IslandLayout::kSoloTitle, std::nullopt, false, true};
    QStringList twenty;
    // The ids are arbitrary, since the sheet only counts them. Twenty is already refused, because
    // a new chat needs a count below the limit.
    for (int i = 0; i < 20; ++i)
        twenty << QString::number(i);
    // Online is true, so the limit alone must be what disables the entry.
    EXPECT_EQ(described(soloIslandSheet(solo, IslandMenu{twenty, false}, true)).mid(0, 2),
              (QStringList{QStringLiteral("# Чатов для себя: 20"),
                           QStringLiteral("Новый чат [Больше 20 чатов здесь не завести] off")}));
    // Below the limit but offline: adding is off for want of a server, while renaming and muting
    // stay available.
    EXPECT_EQ(described(soloIslandSheet(solo, IslandMenu{{QStringLiteral("a")}, false}, false)),
              (QStringList{QStringLiteral("# Чатов для себя: 1"),
                           QStringLiteral("Новый чат [Нужна связь с сервером] off"),
                           QStringLiteral("Переименовать"),
                           QStringLiteral("Отключить уведомления [Сразу во всех чатах острова]")}));
    // With no chats the two flags swap: adding is enabled and muting is off.
    EXPECT_EQ(described(soloIslandSheet(solo, IslandMenu{}, true)),
              (QStringList{QStringLiteral("# Чатов для себя: 0"), QStringLiteral("Новый чат"),
                           QStringLiteral("Переименовать"),
                           QStringLiteral("Отключить уведомления [Сразу во всех чатах острова] off")}));
}

TEST(ChatMenuEntriesTest, ThePickerOffersUserIslandsTheWayOffAndANewOneWithinTheLimit)
{
    IslandLayout layout;
    // With no islands and no current one, the single entry has neither a divider nor a way off.
    EXPECT_EQ(described(islandPicker(layout, std::nullopt)),
              QStringList{QStringLiteral("Новый остров")});

    layout.islands << Island{QStringLiteral("s"), IslandLayout::kSoloTitle, std::nullopt, false, true};
    // Ten user islands, i0 to i9, follow the solo one and reach the limit.
    for (int i = 0; i < 10; ++i)
        layout.islands << Island{QStringLiteral("i%1").arg(i), QStringLiteral("Остров %1").arg(i),
                                 std::nullopt, false, false};
    const MenuSheetModel full = islandPicker(layout, QStringLiteral("i2"));
    const QStringList lines = described(full);
    // Ten islands, the way off and the new island make 12. It is an ASSERT because the indexed
    // reads below need that many lines.
    ASSERT_EQ(lines.size(), 12) << "the solo island is no choice";
    // i2 is fourth in the layout but third in the picker, since the solo island before it is
    // skipped.
    EXPECT_EQ(lines[2], QStringLiteral("Остров 2 ✓"));
    EXPECT_EQ(full.entries[2].islandId, QStringLiteral("i2"));
    EXPECT_EQ(lines[10], QStringLiteral("Извлечь с острова"));
    EXPECT_EQ(lines[11], QStringLiteral("— Новый остров [Больше 10 островов не завести] off"));

    // Takes away i9 and leaves the solo island in, so that a limit which counted it would still be
    // reached and fail the check.
    layout.islands.removeLast();
    EXPECT_EQ(described(islandPicker(layout, std::nullopt)).last(),
              QStringLiteral("— Новый остров"))
        << "nine user islands leave room; the solo one does not count";
}

} // namespace

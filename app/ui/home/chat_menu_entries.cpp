/*
 * Builds the menu and sheet models from the state handed in, and carries nothing out: a choice is
 * expressed by the MenuAction an entry is tagged with. The functions start their entries in
 * entry(), then set the flags that differ from the defaults, and the order of appending is the
 * order of display. Where an entry is disabled for a reason the user can act on, its subtitle
 * gives that reason, so the flag and the subtitle have to be changed together.
 */
#include "app/ui/home/chat_menu_entries.h"

#include <QSet>

namespace kiveta {

namespace {

const QString kRemoveChatLabel = QStringLiteral("Удалить чат");
const QString kFromDeviceText = QStringLiteral("Сообщения удалятся с устройства");
const QString kEverywhereText = QStringLiteral("Сразу во всех чатах острова");

MenuEntry entry(MenuAction action, LineIcon icon, QString label, QString subtitle = {})
{
    MenuEntry made;
    made.action = action;
    made.icon = icon;
    made.label = std::move(label);
    made.subtitle = std::move(subtitle);
    return made;
}

// Icon and label name what choosing the entry will do, not the present state: a muted chat gets
// the plain bell and the offer to turn notifications on.
MenuEntry mutedEntry(bool muted, QString subtitle)
{
    return entry(MenuAction::toggleMuted, muted ? LineIcon::bell : LineIcon::bellOff,
                 muted ? QStringLiteral("Включить уведомления")
                       : QStringLiteral("Отключить уведомления"),
                 std::move(subtitle));
}

// Enabled destructive entries are drawn in the warning colour, disabled ones are not.
MenuEntry destructive(MenuEntry made, bool enabled, bool dividerBefore = true)
{
    made.enabled = enabled;
    made.warning = enabled;
    made.dividerBefore = dividerBefore;
    return made;
}

// The order of the checks is the priority. Closed beats a gone peer, and both beat the kind of
// chat, so a direct chat whose peer left says that instead of calling itself a personal chat.
QString chatSecondLine(const ChatMenuInput &input)
{
    if (input.closed)
        return QStringLiteral("Вас больше нет в этом чате");
    if (input.peerGone)
        return QStringLiteral("Собеседника здесь больше нет");
    if (input.chat.isDirect)
        return QStringLiteral("Личный чат");
    if (input.chat.isSolo)
        return QStringLiteral("Чат для себя");
    // Member records are per device, so they are reduced to user ids first: devices d1 and d2 of
    // u1 plus d3 of u2 make 2 people, not 3.
    QSet<QString> people;
    for (const MemberRecord &member : input.chat.members)
        people.insert(member.userId);
    return QStringLiteral("Участников: ") + QString::number(people.size());
}

MenuHeader islandHeader(const Island &island, QString subtitle)
{
    MenuHeader header;
    header.kind = MenuHeader::Kind::island;
    header.title = island.title;
    header.subtitle = std::move(subtitle);
    header.seed = island.id;
    header.emoji = island.emoji;
    return header;
}

} // namespace

MenuSheetModel chatMenu(const ChatMenuInput &input)
{
    MenuSheetModel menu;
    MenuHeader header;
    header.title = input.title;
    header.subtitle = chatSecondLine(input);
    header.seed = input.chat.id;
    header.emoji = input.soloEmoji;
    menu.header = header;
    QList<MenuEntry> &entries = menu.entries;

    // A closed chat for yourself skips this branch and gets the single forget entry below.
    if (input.chat.isSolo && !input.closed) {
        entries << entry(MenuAction::rename, LineIcon::rename, QStringLiteral("Переименовать"),
                         QStringLiteral("Название знает только ваш аккаунт"));
        entries << mutedEntry(input.muted, {});
        // The last chat for yourself has to stay, so deleting needs two or more: with soloChats at
        // 1 the entry is shown disabled.
        const bool more = input.soloChats >= 2;
        QString subtitle = kNeedsServerText;
        // The missing connection is the reason that wins. Offline, even the last chat shows the
        // server text, because the subtitle is replaced only when online.
        if (input.online)
            subtitle = more ? QStringLiteral("Сообщения удалятся навсегда")
                            : QStringLiteral("Последний чат острова не удалить");
        entries << destructive(entry(MenuAction::deleteSoloChat, LineIcon::remove,
                                     kRemoveChatLabel, subtitle),
                               input.online && more);
        return menu;
    }
    if (input.closed || input.peerGone) {
        // This is the sole entry, so it gets no divider, and it stays enabled without a
        // connection. A closed chat is forgotten; one with a gone peer is still left.
        entries << destructive(entry(input.closed ? MenuAction::forgetChat : MenuAction::leaveChat,
                                     LineIcon::remove, kRemoveChatLabel, kFromDeviceText),
                               true, false);
        return menu;
    }
    entries << entry(MenuAction::togglePinned, input.pinned ? LineIcon::pinFilled : LineIcon::pin,
                     input.pinned ? QStringLiteral("Открепить") : QStringLiteral("Закрепить"));
    entries << mutedEntry(input.muted, QStringLiteral("Сервер об этом не узнает"));
    entries << entry(MenuAction::moveToIsland, LineIcon::umbrella, QStringLiteral("На остров…"),
                     input.islandTitle.value_or(QStringLiteral("Сейчас вне островов")));
    const QString subtitle = input.online ? kFromDeviceText : kNeedsServerText;
    // Direct chats and groups share the leaveChat action; only the icon and the wording differ.
    MenuEntry leave = input.chat.isDirect
                          ? entry(MenuAction::leaveChat, LineIcon::remove, kRemoveChatLabel, subtitle)
                          : entry(MenuAction::leaveChat, LineIcon::logout,
                                  QStringLiteral("Выйти из группы"), subtitle);
    entries << destructive(leave, input.online);
    return menu;
}

MenuSheetModel islandMenu(const Island &island, const IslandMenu &chats)
{
    MenuSheetModel menu;
    menu.header = islandHeader(island, chats.chats.isEmpty()
                                           ? QStringLiteral("Пока пусто")
                                           : QStringLiteral("Чатов: ") +
                                                 QString::number(chats.chats.size()));
    menu.entries << entry(MenuAction::rename, LineIcon::rename, QStringLiteral("Переименовать"));
    MenuEntry muted = mutedEntry(chats.allMuted, kEverywhereText);
    // An empty island has nothing to mute, so the entry stays in place but cannot be chosen.
    muted.enabled = !chats.chats.isEmpty();
    menu.entries << muted;
    // Not passed through destructive(): the chats survive the island, so the entry keeps the
    // normal colour and just takes a divider.
    MenuEntry remove = entry(MenuAction::removeIsland, LineIcon::layersClear,
                             QStringLiteral("Убрать остров"),
                             QStringLiteral("Чаты останутся в списке"));
    remove.dividerBefore = true;
    menu.entries << remove;
    return menu;
}

MenuSheetModel soloIslandSheet(const Island &island, const IslandMenu &chats, bool online)
{
    const qsizetype count = chats.chats.size();
    MenuSheetModel menu;
    menu.header = islandHeader(island, QStringLiteral("Чатов для себя: ") + QString::number(count));
    MenuEntry add = entry(MenuAction::addSoloChat, LineIcon::addComment, QStringLiteral("Новый чат"));
    add.enabled = count < ChatListActions::kSoloChatLimit && online;
    // The limit is tested before the connection, so a full island that is also offline explains
    // the limit. The number is spelled out in the text and has to follow kSoloChatLimit.
    if (count >= ChatListActions::kSoloChatLimit)
        add.subtitle = QStringLiteral("Больше 20 чатов здесь не завести");
    else if (!online)
        add.subtitle = kNeedsServerText;
    menu.entries << add;
    menu.entries << entry(MenuAction::rename, LineIcon::rename, QStringLiteral("Переименовать"));
    MenuEntry muted = mutedEntry(chats.allMuted, kEverywhereText);
    muted.enabled = count > 0;
    menu.entries << muted;
    return menu;
}

MenuSheetModel islandPicker(const IslandLayout &layout, const std::optional<QString> &current)
{
    MenuSheetModel menu;
    for (const Island &island : layout.islands) {
        if (island.solo)
            continue;
        MenuEntry pick = entry(MenuAction::pickIsland, LineIcon::umbrella, island.title);
        pick.islandId = island.id;
        pick.emoji = island.emoji;
        // An empty optional equals no string, so a chat that is on no island leaves every entry
        // unmarked.
        pick.checked = current == island.id;
        menu.entries << pick;
    }
    // Taken before the entry for leaving the island is added, so the divider below depends on
    // listed islands alone.
    const bool anyIsland = !menu.entries.isEmpty();
    if (current)
        menu.entries << entry(MenuAction::leaveIsland, LineIcon::minusCircle,
                              QStringLiteral("Извлечь с острова"));
    MenuEntry add = entry(MenuAction::newIsland, LineIcon::plusCircle, QStringLiteral("Новый остров"));
    add.dividerBefore = anyIsland;
    // At the limit the entry remains visible, disabled, with the reason as its subtitle.
    add.enabled = !layout.islandLimitReached();
    if (!add.enabled)
        add.subtitle = QStringLiteral("Больше 10 островов не завести");
    menu.entries << add;
    return menu;
}

} // namespace kiveta

#pragma once
// What the chat list's menus and sheets show, worked out from the chat or island they are for:
// a header (the chat's avatar or the island's glyph, a bold title and a second line) and the
// entries, each with its icon, label, optional subtitle, whether it can be chosen and whether it
// is drawn in the warning colour. Plain values, so the sheets only lay them out.

#include "app/chats/islands/chat_list_actions.h"
#include "app/chats/islands/island_layout.h"
#include "app/crypto/group_record.h"
#include "app/ui/widgets/line_icon.h"

#include <QList>
#include <QString>

#include <optional>

namespace kiveta {

enum class MenuAction {
    rename,
    toggleMuted,
    deleteSoloChat,
    forgetChat,
    leaveChat,
    togglePinned,
    moveToIsland,
    removeIsland,
    addSoloChat,
    pickIsland,
    leaveIsland,
    newIsland,
};

struct MenuEntry
{
    MenuAction action = MenuAction::rename;
    // Drawn as the emoji instead when the entry has one.
    LineIcon icon = LineIcon::rename;
    QString label{};
    QString subtitle{};
    bool enabled = true;
    bool warning = false;
    bool dividerBefore = false;
    // The picker's mark on the chat's island.
    bool checked = false;
    // The island an entry of the picker answers, with its emoji.
    QString islandId{};
    std::optional<QString> emoji{};

    bool operator==(const MenuEntry &) const = default;
};

struct MenuHeader
{
    enum class Kind { chat, island };
    Kind kind = Kind::chat;
    QString title{};
    QString subtitle{};
    // The chat's id seeds its avatar colour; the emoji replaces the avatar or the glyph.
    QString seed{};
    std::optional<QString> emoji{};

    bool operator==(const MenuHeader &) const = default;
};

struct MenuSheetModel
{
    std::optional<MenuHeader> header{};
    QList<MenuEntry> entries{};
};

// What the per-chat menu is decided from, taken when it opens.
struct ChatMenuInput
{
    GroupRecord chat{};
    QString title{};
    std::optional<QString> soloEmoji{};
    bool pinned = false;
    bool muted = false;
    bool closed = false;
    bool peerGone = false;
    bool online = false;
    qsizetype soloChats = 0;
    // The title of the chat's island, none when it is on none.
    std::optional<QString> islandTitle{};
};

inline const QString kNeedsServerText = QStringLiteral("Нужна связь с сервером");

MenuSheetModel chatMenu(const ChatMenuInput &input);
MenuSheetModel islandMenu(const Island &island, const IslandMenu &chats);
MenuSheetModel soloIslandSheet(const Island &island, const IslandMenu &chats, bool online);
// The islands a chat can move to, with the way off its island and to a new one.
MenuSheetModel islandPicker(const IslandLayout &layout, const std::optional<QString> &current);

} // namespace kiveta

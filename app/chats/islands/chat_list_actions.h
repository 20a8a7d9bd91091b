#pragma once
// The chat list's menu actions on islands, pins and mutes and on the chats for yourself: what
// each asks the user through the home screen's sheets and dialogs, the store operations it runs
// and the limits it holds to, with the messages the user sees when a limit refuses. Every
// action completes with the record to publish, or none when there is nothing new to show.
//
// A limit is judged on what the store holds when the change is made, not on the home state's
// copy, which a layout merge may have changed since it was shown.

#include "app/chats/islands/island_store.h"
#include "app/chats/islands/pinned_muted_store.h"
#include "app/chats/known_chats_store.h"
#include "app/crypto/group_engine.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kiveta {

struct IslandEdit
{
    QString title;
    std::optional<QString> emoji; // none clears it

    bool operator==(const IslandEdit &) const = default;
};

// The sheets and dialogs of the home screen that the actions show.
struct ChatListPrompts
{
    // The island editor: `current` is none for a new island; the title is the dialog's own when
    // none. Gives none when dismissed.
    std::function<QCoro::Task<std::optional<IslandEdit>>(std::optional<Island> current,
                                                         std::optional<QString> dialogTitle)>
        islandEditor;
    std::function<QCoro::Task<bool>(Island island, qsizetype chats)> confirmRemoveIsland;
    // Gives none when dismissed, "+" for a new island, the empty text for no island, else the
    // chosen island's id.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> currentIsland)>
        islandPicker;
    std::function<QCoro::Task<bool>(QString chatTitle)> confirmDeleteSoloChat;
    std::function<QCoro::Task<bool>(qsizetype chats)> confirmTurnOffSoloIsland;
    std::function<QCoro::Task<bool>(GroupRecord chat, QString title, bool peerGone)>
        confirmLeaveChat;
    std::function<void(QString text)> snackBar;
};

// Deletes one chat for yourself on every device of the account and forgets it here; false when
// it could not (and, unless quiet, after telling the user why).
using DeleteSoloChatEverywhere = std::function<QCoro::Task<bool>(QString chatId, bool quiet)>;

// What leaving or deleting a chat needs of the session and of the layers above.
struct ChatRemoval
{
    GroupEngine *engine = nullptr; // outlives the actions
    QString ownDeviceId;
    KnownChatsStore knownChats;
    // Everything this device keeps of the chat.
    std::function<QCoro::Task<void>(QString chatId)> forgetChatLocally;
    std::function<QCoro::Task<void>(QString chatId, qint64 readCount)> setReadCursor;
    std::function<void()> refreshChatList;
};

struct IslandMenu
{
    QStringList chats; // in the layout's order
    bool allMuted = false;
};

class ChatListActions
{
public:
    static constexpr qsizetype kSoloChatLimit = 20;
    static inline const QString kPinLimitText = QStringLiteral("Закрепить можно не больше 5 чатов");
    static inline const QString kIslandLimitText =
        QStringLiteral("Островов можно завести не больше 10");
    static inline const QString kSoloChatLimitText =
        QStringLiteral("Больше 20 чатов на острове не завести");
    static inline const QString kLastSoloChatText =
        QStringLiteral("Последний чат острова не удалить — только выключить остров");
    static inline const QString kNewIslandChoice = QStringLiteral("+");

    ChatListActions(IslandStore islands, PinnedMutedStore pinnedMuted, ChatListPrompts prompts);

    // The chats an island's menu acts on, and whether all of them are muted.
    static IslandMenu islandMenu(const IslandLayout &layout, const PinnedMuted &pinnedMuted,
                                 const QString &islandId);
    static IslandMenu soloIslandMenu(const QStringList &soloChats, const PinnedMuted &pinnedMuted);

    QCoro::Task<std::optional<IslandLayout>> editIsland(Island island) const;
    // Asks first when the island holds chats.
    QCoro::Task<std::optional<IslandLayout>> removeIsland(Island island, qsizetype chats) const;
    QCoro::Task<IslandLayout> toggleIslandCollapsed(QString islandId) const;
    QCoro::Task<PinnedMuted> toggleMuted(QStringList chatIds, bool muted) const;

    // Refused with kPinLimitText for a new pin at the limit; unpinning always works.
    QCoro::Task<PinnedMuted> togglePinned(const PinnedMuted &shown, QString chatId) const;
    QCoro::Task<PinnedMuted> toggleMutedFromMenu(QString chatId) const;
    QCoro::Task<std::optional<IslandLayout>> moveChatToIsland(const IslandLayout &shown,
                                                              QString chatId) const;
    // Adds the edited island and puts the chat in it in one step; refused with kIslandLimitText
    // at the island limit, the chat staying where it was.
    QCoro::Task<std::optional<IslandLayout>> createIslandForChat(QString chatId) const;
    QCoro::Task<std::optional<IslandLayout>> editSoloChat(const IslandLayout &shown,
                                                          QString chatId) const;

    // False (with kSoloChatLimitText) when no further chat for yourself may be added.
    bool roomForSoloChat(qsizetype soloChats) const;
    // After a chat for yourself was created: its island exists.
    QCoro::Task<IslandLayout> soloChatCreated() const;
    // The last chat for yourself is never deleted (kLastSoloChatText): the island is turned off
    // instead. Gives the layout when the chat was deleted.
    QCoro::Task<std::optional<IslandLayout>> deleteSoloChat(qsizetype soloChats, QString chatId,
                                                            QString chatTitle,
                                                            DeleteSoloChatEverywhere deleteChat,
                                                            std::function<void()> refresh) const;
    // Deletes every chat for yourself; the island goes only when all of them went.
    QCoro::Task<std::optional<IslandLayout>> turnOffSoloIsland(QStringList soloChats,
                                                               DeleteSoloChatEverywhere deleteChat,
                                                               std::function<void()> refresh) const;

    // Asks first; a group is left on the server before anything here is forgotten. A direct
    // chat stays as a hidden record up to `hiddenPoint` (the messages known once the user has
    // answered), shown again once newer ones arrive. True when the chat was left.
    QCoro::Task<bool> leaveChat(GroupRecord chat, QString title, bool peerGone,
                                std::function<qint64()> hiddenPoint, ChatRemoval removal) const;
    // A chat for yourself: the account's other devices are taken out, then this one leaves and
    // forgets it. Unless quiet, a failure is told. Its entry among the chats for yourself is
    // left to deleteSoloChat and turnOffSoloIsland.
    QCoro::Task<bool> deleteChatEverywhere(GroupRecord chat, bool quiet, ChatRemoval removal) const;

private:
    IslandStore m_islands;
    PinnedMutedStore m_pinnedMuted;
    ChatListPrompts m_prompts;
};

} // namespace kiveta

#pragma once
// What the user does to chats and islands from the chat list, as operations of the home state:
// pinning, muting, moving a chat to an island, leaving, forgetting and deleting chats, the
// islands' renaming and removal, and the chats for yourself with their island. Each asks through
// the prompts, runs the stores and server calls in turn and publishes what changed into the home
// state's chat list.
//
// The object belongs to the screen that shows the list. Once it is gone (or disposed), a step
// still under way changes nothing more: an answer of a dialog counts as dismissed, a server
// reply that arrives is left there (the next refresh reconciles it), nothing is published and
// no notice shows. Local clean-up that has begun completes.

#include "app/ui/home/chat_list_prompts.h"
#include "app/ui/widgets/screen_lifetime.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kiveta {

class HomeState;
class IslandEditing;
struct HomeChatActionsCore;

class HomeChatActions
{
public:
    // The state must outlive the actions' screen; the prompts are shown over that screen.
    HomeChatActions(HomeState &state, HomeChatPrompts prompts);
    ~HomeChatActions();
    HomeChatActions(const HomeChatActions &) = delete;
    HomeChatActions &operator=(const HomeChatActions &) = delete;

    // The session can reach the server.
    bool online() const;
    // The chats for yourself of the published list, in list order.
    QList<GroupRecord> soloChats() const;
    // A chat of the published list or a known one.
    std::optional<GroupRecord> chatOf(const QString &chatId) const;
    QString chatTitle(const GroupRecord &chat) const;
    // The island's chats and whether all of them are muted; for the solo island, the chats for
    // yourself.
    IslandMenu islandChats(const Island &island) const;

    QCoro::Task<void> togglePinned(QString chatId);
    QCoro::Task<void> toggleMutedFromMenu(QString chatId);
    QCoro::Task<void> setMutedForChats(QStringList chatIds, bool muted);
    QCoro::Task<void> moveChatToIsland(QString chatId);
    QCoro::Task<void> toggleIslandCollapsed(QString islandId);
    QCoro::Task<void> editIsland(QString islandId);
    QCoro::Task<void> editSoloChat(QString chatId);
    // Asks only when the island holds chats.
    QCoro::Task<void> removeIsland(QString islandId);

    // A group is left on the server first; a direct chat stays as a hidden known chat until a
    // message newer than those known now arrives.
    QCoro::Task<void> leaveChat(QString chatId);
    // A chat this account is no longer in, after the question.
    QCoro::Task<void> forgetChatAfterConfirm(QString chatId);
    QCoro::Task<void> forgetChatLocally(QString chatId);
    // The last chat for yourself is never deleted: the island is turned off instead.
    QCoro::Task<void> deleteSoloChat(QString chatId);
    // Takes the account's other devices out, leaves and forgets the chat and its entry; unless
    // quiet, a failure is told. True when the chat went.
    QCoro::Task<bool> removeSoloChat(QString chatId, bool quiet = false);

    // Refused with a notice at the limit of chats for yourself.
    QCoro::Task<void> addSoloChat();
    // The new chat, none when it failed (the user was told why).
    QCoro::Task<std::optional<GroupRecord>> createSoloChatCore();
    // Turns the island of chats for yourself on: a first chat, then the island.
    QCoro::Task<void> createSoloChat();
    // Deletes every chat for yourself; the island goes only when all of them went.
    QCoro::Task<void> turnOffSoloIsland();

    // The screen closed: steps under way publish and tell nothing more.
    void dispose();

private:
    ScreenLifetime m_life;
    std::shared_ptr<HomeChatActionsCore> m_core;
    std::unique_ptr<IslandEditing> m_editing;
};

} // namespace kiveta

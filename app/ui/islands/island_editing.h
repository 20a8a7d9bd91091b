#pragma once
// The island editor's flows for the screen that shows the chat list: renaming an island, making
// one for a chat, renaming a chat for yourself and removing an island, run by the chat list's
// actions with the editor as their dialog. The layout a flow leaves is published, and its notices
// shown, only while the screen is still shown; an answer of the editor or of a question that
// arrives after the screen was closed counts as dismissed, so nothing is stored either.

#include "app/chats/islands/chat_list_actions.h"
#include "app/ui/widgets/screen_lifetime.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace kiveta {

class IslandEditing
{
public:
    using Publish = std::function<void(IslandLayout layout)>;

    IslandEditing(IslandStore islands, PinnedMutedStore pinnedMuted, ChatListPrompts prompts,
                  Publish publish);

    // The island editor shown over the context's window, as the prompts' editor.
    static decltype(ChatListPrompts::islandEditor) editorOver(QWidget *context);

    QCoro::Task<void> editIsland(Island island) const;
    QCoro::Task<void> pickIslandForNew(QString chatId) const;
    QCoro::Task<void> editSoloChat(const IslandLayout &shown, QString chatId) const;
    QCoro::Task<void> removeIsland(Island island, qsizetype chats) const;

    // The screen closed: flows still running publish and tell nothing.
    void dispose() { m_life.dispose(); }

private:
    QCoro::Task<void> publishing(QCoro::Task<std::optional<IslandLayout>> flow) const;

    ScreenLifetime m_life;
    ChatListActions m_actions;
    Publish m_publish;
};

} // namespace kiveta

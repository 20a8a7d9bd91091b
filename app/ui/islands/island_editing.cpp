/*
 * Runs the chat list's flows behind two gates that read the same screen lifetime. The constructor
 * wraps the prompts, so a late answer becomes a refusal before the actions can act on it. Each
 * flow then passes through publishing(), which hands a layout on only if the flow left one and the
 * screen is still up. After dispose() a flow still runs to its end, just without effect.
 */
#include "app/ui/islands/island_editing.h"

#include "app/ui/islands/island_editor_dialog.h"

#include <QPointer>

namespace kiveta {

namespace {

// The prompts with every answer and notice dropped once the screen is gone.
ChatListPrompts whileShown(ChatListPrompts prompts, ScreenLifetime::Mark shown)
{
    prompts.islandEditor = [editor = prompts.islandEditor,
                            shown](std::optional<Island> current, std::optional<QString> title)
        -> QCoro::Task<std::optional<IslandEdit>> {
        std::optional<IslandEdit> edit = co_await editor(std::move(current), std::move(title));
        // Tested after the wait, not before it: the screen may close while the editor is open.
        co_return shown ? edit : std::nullopt;
    };
    prompts.confirmRemoveIsland = [confirm = prompts.confirmRemoveIsland,
                                   shown](Island island, qsizetype chats) -> QCoro::Task<bool> {
        const bool yes = co_await confirm(std::move(island), chats);
        co_return yes && shown;
    };
    prompts.snackBar = [snack = prompts.snackBar, shown](QString text) {
        if (shown)
            snack(std::move(text));
    };
    return prompts;
}

// A free coroutine with by-value parameters: its frame holds its own mark and callback, so it does
// not read the IslandEditing object after the wait.
QCoro::Task<void> publishWhileShown(QCoro::Task<std::optional<IslandLayout>> flow,
                                    ScreenLifetime::Mark shown, IslandEditing::Publish publish)
{
    const std::optional<IslandLayout> layout = co_await std::move(flow);
    if (layout && shown)
        publish(*layout);
}

} // namespace

// m_life has to be declared before m_actions: members are initialised in declaration order, and
// the wrapped prompts take their mark from it here.
IslandEditing::IslandEditing(IslandStore islands, PinnedMutedStore pinnedMuted,
                             ChatListPrompts prompts, Publish publish)
    : m_actions(std::move(islands), std::move(pinnedMuted),
                whileShown(std::move(prompts), m_life.mark()))
    , m_publish(std::move(publish))
{}

decltype(ChatListPrompts::islandEditor) IslandEditing::editorOver(QWidget *context)
{
    return [context = QPointer<QWidget>(context)](
               std::optional<Island> current,
               std::optional<QString> title) -> QCoro::Task<std::optional<IslandEdit>> {
        // The QPointer turns null when the widget is destroyed, and that gives the same result as
        // a dismissed editor.
        if (!context)
            co_return std::nullopt;
        co_return co_await showIslandEditor(context, std::move(current), std::move(title));
    };
}

QCoro::Task<void> IslandEditing::editIsland(Island island) const
{
    return publishing(m_actions.editIsland(std::move(island)));
}

QCoro::Task<void> IslandEditing::pickIslandForNew(QString chatId) const
{
    return publishing(m_actions.createIslandForChat(std::move(chatId)));
}

// Here `shown` is the layout handed to the action, not a lifetime mark as in the helpers above.
QCoro::Task<void> IslandEditing::editSoloChat(const IslandLayout &shown, QString chatId) const
{
    return publishing(m_actions.editSoloChat(shown, std::move(chatId)));
}

QCoro::Task<void> IslandEditing::removeIsland(Island island, qsizetype chats) const
{
    return publishing(m_actions.removeIsland(std::move(island), chats));
}

QCoro::Task<void> IslandEditing::publishing(QCoro::Task<std::optional<IslandLayout>> flow) const
{
    return publishWhileShown(std::move(flow), m_life.mark(), m_publish);
}

} // namespace kiveta

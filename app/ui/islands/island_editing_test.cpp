// The island editor's flows on real stores, with an editor and questions the test answers when it
// chooses: what is published and told while the screen is shown, and nothing once it closed.

#include "app/ui/islands/island_editing.h"

#include "app/testing/accessible_tree.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// The editor's and the question's answers, given when `answer` fires.
struct Script
{
    std::optional<IslandEdit> edit;
    bool confirm = true;
    // One timeout resumes all the coroutines waiting on it, so a single start can answer several
    // flows at once.
    QTimer answer;
    QList<std::optional<QString>> editorTitles;
    QList<std::optional<Island>> editorValues;
    QStringList snacks;
    QList<IslandLayout> published;

    Script() { answer.setSingleShot(true); }
};

// The prompts share the script with the test, so answers can be changed between flows and the
// records read afterwards.
ChatListPrompts promptsOf(const std::shared_ptr<Script> &script)
{
    ChatListPrompts prompts;
    prompts.islandEditor =
        [script](std::optional<Island> current,
                 std::optional<QString> title) -> QCoro::Task<std::optional<IslandEdit>> {
        // Recorded before the wait, so the lists show what the editor was opened with even if no
        // answer follows.
        script->editorValues.append(current);
        script->editorTitles.append(title);
        co_await qCoro(&script->answer, &QTimer::timeout);
        // Read when the timer fires, not when the editor opens. The copy leaves script->edit in
        // place for the next flow.
        co_return std::optional<IslandEdit>(script->edit);
    };
    prompts.confirmRemoveIsland = [script](Island, qsizetype) -> QCoro::Task<bool> {
        co_await qCoro(&script->answer, &QTimer::timeout);
        co_return bool(script->confirm);
    };
    prompts.snackBar = [script](QString text) { script->snacks.append(text); };
    return prompts;
}

// The order of the members matters: path() reads folders, the stores need preferences, and editing
// needs the stores and the script. Each has to be declared after what it uses.
class IslandEditingTest : public ::testing::Test
{
protected:
    QString path() const
    {
        return QDir(folders.root()).filePath(QStringLiteral("preferences.json"));
    }
    // Loaded again on each call, so the expectations look at what the store holds and not at a
    // layout kept by the test.
    IslandLayout layout() const { return islands.load(); }
    // The new island is taken from the end of the layout that the store returns.
    Island addIsland(const QString &title)
    {
        return runTask(islands.addIsland(title, std::nullopt)).islands.last();
    }
    // Starts the flow, lets the script answer, and waits for the flow.
    void answered(QCoro::Task<void> flow)
    {
        // A zero timer fires only once the event loop runs again. By then the flow, which started
        // when it was called, is already waiting for the answer.
        script->answer.start(0);
        runTask(std::move(flow));
    }

    kiveta::testing::TempAppFolders folders;
    Preferences preferences{path()};
    IslandStore islands{QStringLiteral("u1"), preferences};
    PinnedMutedStore pinned{preferences};
    std::shared_ptr<Script> script = std::make_shared<Script>();
    // The callback holds its own shared pointer to the script; a member cannot be captured by its
    // plain name, hence the init capture.
    IslandEditing editing{islands, pinned, promptsOf(script),
                          [script = script](IslandLayout published) {
                              script->published.append(std::move(published));
                          }};
};

} // namespace

TEST_F(IslandEditingTest, EachFlowStoresTheEditorsResultAndPublishesTheLayoutItLeaves)
{
    const Island work = addIsland(QStringLiteral("Работа"));

    script->edit = IslandEdit{QStringLiteral("Дела"), QStringLiteral("💼")};
    answered(editing.editIsland(work));
    EXPECT_EQ(layout().islandById(work.id)->title, QStringLiteral("Дела"));
    EXPECT_EQ(layout().islandById(work.id)->emoji, QStringLiteral("💼"));

    script->edit = IslandEdit{QStringLiteral("Дача"), std::nullopt};
    answered(editing.pickIslandForNew(QStringLiteral("c1")));
    EXPECT_EQ(layout().islands.last().title, QStringLiteral("Дача"));
    EXPECT_EQ(layout().islandOfChat(QStringLiteral("c1")), layout().islands.last().id);

    script->edit = IslandEdit{QStringLiteral("Покупки"), QStringLiteral("🛒")};
    answered(editing.editSoloChat(layout(), QStringLiteral("s1")));
    EXPECT_EQ(*layout().soloChats.find(QStringLiteral("s1")),
              (SoloChatEntry{QStringLiteral("Покупки"), QStringLiteral("🛒")}));

    // The question is answered by script->confirm, which is true by default. The editor is not
    // opened for a removal.
    answered(editing.removeIsland(*layout().islandById(work.id), 1));
    EXPECT_EQ(layout().islandById(work.id), nullptr);

    // Four flows, four layouts, but only three editor openings below, because the removal asks a
    // question instead.
    ASSERT_EQ(script->published.size(), 4);
    EXPECT_EQ(script->published.last(), layout());
    EXPECT_EQ(script->editorTitles,
              (QList<std::optional<QString>>{std::nullopt, std::nullopt, QStringLiteral("Чат")}));
    EXPECT_EQ(script->editorValues[1], std::nullopt) << "a new island starts empty";
    // This is the title the editor was given, recorded before the answer, so it differs from the
    // name saved for the chat above.
    EXPECT_EQ(script->editorValues[2]->title, QStringLiteral("Заметки"));
    EXPECT_TRUE(script->snacks.isEmpty());
}

TEST_F(IslandEditingTest, AFullIslandListIsToldAndTheChatStaysWhereItWas)
{
    // Fills the list up to its limit, so the flow below asks for one island too many.
    for (int i = 0; i < IslandLayout::kIslandLimit; ++i)
        addIsland(QStringLiteral("Остров %1").arg(i));
    const IslandLayout before = layout();
    script->edit = IslandEdit{QStringLiteral("Одиннадцатый"), std::nullopt};
    answered(editing.pickIslandForNew(QStringLiteral("c1")));
    EXPECT_EQ(script->snacks, QStringList{QStringLiteral("Островов можно завести не больше 10")});
    EXPECT_EQ(layout(), before);
    EXPECT_TRUE(script->published.isEmpty());
}

TEST_F(IslandEditingTest, AnAnswerAfterTheScreenClosedStoresPublishesAndTellsNothing)
{
    const Island work = addIsland(QStringLiteral("Работа"));
    // Gives the island the one chat that the removal below is told about.
    runTask(islands.assignChat(QStringLiteral("c1"), work.id));
    script->edit = IslandEdit{QStringLiteral("Дела"), std::nullopt};

    // A QCoro task starts at once and runs to its first wait, so after these three lines two
    // editors and one question are open together.
    QCoro::Task<void> renaming = editing.editIsland(work);
    QCoro::Task<void> creating = editing.pickIslandForNew(QStringLiteral("c2"));
    QCoro::Task<void> removing = editing.removeIsland(work, 1);
    // Taken while the three flows wait, so the comparison below covers what their answers do.
    const IslandLayout before = layout();
    // Closing before the answers is the point of the test. The script still offers an edit and a
    // yes, so only the closed screen can turn them into refusals.
    editing.dispose();
    script->answer.start(0);
    // The tasks are awaited one after another, though the same timeout has answered all three.
    runTask(std::move(renaming));
    runTask(std::move(creating));
    runTask(std::move(removing));

    EXPECT_EQ(layout(), before);
    EXPECT_TRUE(script->published.isEmpty());
    EXPECT_TRUE(script->snacks.isEmpty());
}

TEST_F(IslandEditingTest, TheEditorOverTheWindowRenamesAnIslandThroughTheAccessibilityInterface)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ChatListPrompts prompts = promptsOf(script);
    // Only the editor is replaced; the question and the notices stay scripted. script->edit is
    // left unset, so the new name can come from the real dialog alone.
    prompts.islandEditor = IslandEditing::editorOver(&window);
    const IslandEditing shown(islands, pinned, prompts, [this](IslandLayout published) {
        script->published.append(std::move(published));
    });
    // Added through the fixture's store after `shown` was built. Both work on the same
    // preferences, which is also why layout() sees the rename.
    const Island work = addIsland(QStringLiteral("Работа"));

    QCoro::Task<void> renaming = shown.editIsland(work);
    QDialog *dialog = kiveta::testing::shownDialog(QString(), std::chrono::seconds(2));
    ASSERT_TRUE(dialog);
    QAccessibleInterface *name = kiveta::testing::findAccessible(
        dialog, QAccessible::EditableText, QStringLiteral("Название"));
    ASSERT_TRUE(name);
    kiveta::testing::replaceAccessibleText(name, QStringLiteral("Дела"));
    kiveta::testing::pressAccessible(kiveta::testing::findAccessible(
        dialog, QAccessible::Button, QStringLiteral("Сохранить")));
    // The dialog has been told to save by now; this waits until the flow has stored and published
    // the result.
    runTask(std::move(renaming));

    EXPECT_EQ(layout().islandById(work.id)->title, QStringLiteral("Дела"));
    ASSERT_EQ(script->published.size(), 1);
    EXPECT_EQ(script->published.last(), layout());
}

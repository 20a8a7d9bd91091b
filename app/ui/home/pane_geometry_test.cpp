/*
 * Checks the pane arithmetic, the drag and the stored width against tables of cases. The first two
 * tests are pure calculation; the third goes through real preference files in a temporary folder.
 * Each table loop sets a trace, so a failure names the row it came from.
 */
#include "app/ui/home/pane_geometry.h"

#include "app/core/display_settings.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

TEST(PaneGeometryTest, PanesFollowTheWindowWidth)
{
    struct Case
    {
        int window;
        double stored;
        bool chatShown;
        PaneGeometry expected;
    };
    // The expected values stand in PaneGeometry's field order, so reordering its fields would
    // silently shift them. In the 1000 px row the content is 1000 - 72 - 1 = 927, the stored 480
    // is cut to 927 - 481 = 446, and the chat starts at 447 with its 480 px.
    const Case cases[] = {
        // The narrowest two-pane window leaves the chat pane its 480 px.
        {900, 480, false, {true, 827, 346, 347, 480, 342, true, true, true}},
        {1000, 480, true, {true, 927, 446, 447, 480, 442, true, true, true}},
        {1034, 480, false, {true, 961, 480, 481, 480, 476, true, true, true}},
        {1920, 600, false, {true, 1847, 480, 481, 1366, 476, true, true, true}},
        {1280, 100, false, {true, 1207, 240, 241, 966, 236, true, true, true}},
        {1280, 320, false, {true, 1207, 320, 321, 886, 316, true, true, true}},
        // One pane: the list fills the content until a chat covers it.
        {899, 320, false, {false, 826, 826, 0, 826, 0, true, false, false}},
        {899, 320, true, {false, 826, 826, 0, 826, 0, false, true, false}},
        {40, 320, false, {false, 0, 0, 0, 0, 0, true, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window << " px, " << c.stored << " stored");
        const PaneGeometry g = paneGeometry(c.window, c.stored, c.chatShown);
        const PaneGeometry &e = c.expected;
        EXPECT_EQ(g.twoPanes, e.twoPanes);
        EXPECT_EQ(g.content, e.content);
        EXPECT_EQ(g.listWidth, e.listWidth);
        EXPECT_EQ(g.chatLeft, e.chatLeft);
        EXPECT_EQ(g.chatWidth, e.chatWidth);
        EXPECT_EQ(g.handleLeft, e.handleLeft);
        EXPECT_EQ(g.listVisible, e.listVisible);
        EXPECT_EQ(g.chatVisible, e.chatVisible);
        EXPECT_EQ(g.handleVisible, e.handleVisible);
        // With one pane the list and the chat both get the full content width, so the sum holds
        // for two panes only.
        if (g.twoPanes) {
            EXPECT_EQ(g.listWidth + PaneSizes::gap + g.chatWidth, g.content);
        }
    }
}

TEST(PaneGeometryTest, ADragStaysWithinTheBounds)
{
    struct Case
    {
        double start;
        int travel;
        int content;
        double expected;
    };
    // In a content of 827 the proposed 420 stops at 346, the room beside the chat minimum. A
    // content of 500 would leave the list 19, which is raised to 240, so the proposed 330 ends
    // there too.
    const Case cases[] = {
        {320, 40, 1207, 360}, {320, -500, 1207, 240}, {320, 500, 1207, 480},
        {320, 100, 827, 346}, {300, 0, 827, 300},     {320, 10, 500, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " + " << c.travel << " in " << c.content);
        // The start at x 100 is arbitrary: only the distance between the two positions counts.
        EXPECT_DOUBLE_EQ(draggedChatListWidth(c.start, 100, 100 + c.travel, c.content), c.expected);
    }
}

TEST(PaneGeometryTest, TheStoredWidthIsLoadedWithinTheBoundsAndSaved)
{
    kiveta::testing::TempAppFolders folders;
    struct Case
    {
        QByteArray json;
        double expected;
    };
    // A fraction within the bounds survives loading, numbers outside are pulled to the nearer
    // bound, and a value of the wrong type gives the default just as a missing key does.
    const Case cases[] = {
        {"{}", 320},
        {R"({"desktop.chat_list_width":360.5})", 360.5},
        {R"({"desktop.chat_list_width":100})", 240},
        {R"({"desktop.chat_list_width":900})", 480},
        {R"({"desktop.chat_list_width":"wide"})", 320},
    };
    int files = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        // Each case gets its own file, p1.json and onwards, so no case reads what another wrote.
        const QString path = QDir(folders.root()).filePath(QStringLiteral("p%1.json").arg(++files));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.json);
        // Closed before Preferences is given the path, so the buffered bytes are in the file by
        // then.
        file.close();
        Preferences preferences(path);
        EXPECT_DOUBLE_EQ(loadChatListWidth(preferences), c.expected);
    }

    const QString path = QDir(folders.root()).filePath(QStringLiteral("saved.json"));
    {
        // The inner scope ends this object's life after it has drained, and a second one is built
        // on the same path, so 412 isn't read back from the object that was told to save it.
        Preferences preferences(path);
        runTask(saveChatListWidth(preferences, 412));
        runTask(preferences.drained());
    }
    Preferences reopened(path);
    EXPECT_DOUBLE_EQ(loadChatListWidth(reopened), 412);
}

} // namespace

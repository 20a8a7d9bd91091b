/*
 * Checks the setting loaders, the pane width and the tab list, mostly against preference files
 * written as raw JSON into a temporary folder. Each stored text gets a file of its own, and
 * runTask runs a loader to its end before the observable is examined. Unknown names, values of the
 * wrong kind, absent keys and cut-off JSON all have to end in the defaults.
 */
#include "app/core/display_settings.h"

#include "app/core/crash_log.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class DisplaySettingsTest : public ::testing::Test
{
protected:
    // Writes the bytes as given, so a test can store what the typed setters would not, such as a
    // number under a text key or half a document.
    Preferences preferencesWith(const QByteArray &json)
    {
        // The counter gives prefs-1.json, prefs-2.json and so on, so no two cases of a test share
        // a file.
        const QString path = QDir(folders.root()).filePath(QStringLiteral("prefs-%1.json").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(json);
        return Preferences(path);
    }

    kiveta::testing::TempAppFolders folders;
    int m_files = 0;
};

} // namespace

TEST_F(DisplaySettingsTest, ThemeWithTheOlderSettingMigrated)
{
    struct Case
    {
        QByteArray stored;
        AppTheme expected;
        // The text under the current key after the load; none when the key is absent or holds
        // another kind.
        std::optional<QString> storedAfter;
    };
    // The "sepia" row shows that an unknown name is replaced in memory only, while the file keeps
    // its text. The older "dark" and "light" are written back under the current key, and "auto"
    // leaves that key absent.
    const std::vector<Case> cases = {
        {R"({"app_theme":"nordDark"})", AppTheme::nordDark, QStringLiteral("nordDark")},
        {R"({"app_theme":"sepia"})", AppTheme::system, QStringLiteral("sepia")},
        {R"({"theme_mode":"dark"})", AppTheme::nordDark, QStringLiteral("nordDark")},
        {R"({"theme_mode":"light"})", AppTheme::nordLight, QStringLiteral("nordLight")},
        {R"({"theme_mode":"auto"})", AppTheme::system, std::nullopt},
        {R"({})", AppTheme::system, std::nullopt},
        {R"({"app_theme":7})", AppTheme::system, std::nullopt},
    };
    for (const auto &c : cases) {
        auto preferences = preferencesWith(c.stored);
        // No case expects light, so a loader that leaves the setting untouched fails every row.
        Observable<AppTheme> setting(AppTheme::light);
        runTask(loadThemeSetting(preferences, setting));
        EXPECT_EQ(setting.value(), c.expected) << c.stored.constData();
        std::optional<QString> after;
        try {
            after = preferences.getString(kThemeKey);
        } catch (...) {
            // A value of another kind counts as none, as the cases expect.
        }
        EXPECT_EQ(after, c.storedAfter) << c.stored.constData();
    }
}

TEST_F(DisplaySettingsTest, MigratedThemeIsKeptWhenItsWriteFails)
{
    auto preferences = preferencesWith(R"({"theme_mode":"dark"})");
    // A folder where the temporary file should go makes every write fail.
    QDir().mkpath(preferences.path() + QStringLiteral(".tmp"));
    Observable<AppTheme> setting(AppTheme::system);
    runTask(loadThemeSetting(preferences, setting));
    // Holds because the loader sets the value before it tries to write. The runTask call above
    // returning normally also shows that the write's failure stays inside the loader.
    EXPECT_EQ(setting.value(), AppTheme::nordDark);
}

TEST_F(DisplaySettingsTest, LayoutAndTopicsFallBackAndLogBadValues)
{
    Observable<FeedLayout> layout(FeedLayout::center);
    Observable<bool> topics(false);
    auto good = preferencesWith(R"({"feed_layout":"left","topics_as_list":false})");
    runTask(loadFeedLayoutSetting(good, layout));
    runTask(loadTopicsAsListSetting(good, topics));
    EXPECT_EQ(layout.value(), FeedLayout::left);
    EXPECT_FALSE(topics.value());

    // The block above left the settings at left and false, so both have to move to reach the
    // defaults. "right" is readable text that names no layout, and the topics key is absent.
    auto unknown = preferencesWith(R"({"feed_layout":"right"})");
    runTask(loadFeedLayoutSetting(unknown, layout));
    runTask(loadTopicsAsListSetting(unknown, topics));
    EXPECT_EQ(layout.value(), FeedLayout::full);
    EXPECT_TRUE(topics.value());

    auto mistyped = preferencesWith(R"({"feed_layout":["left"],"topics_as_list":"yes"})");
    // Both are moved off their defaults again, or a loader that did nothing would pass.
    layout.set(FeedLayout::left);
    topics.set(false);
    runTask(loadFeedLayoutSetting(mistyped, layout));
    runTask(loadTopicsAsListSetting(mistyped, topics));
    EXPECT_EQ(layout.value(), FeedLayout::full);
    EXPECT_TRUE(topics.value());
    // The records are written asynchronously, so the log is drained before it is read.
    runTask(CrashLog::drained());
    // One record for each mistyped value; the unknown name and the absent key before them added
    // none.
    EXPECT_EQ(CrashLog().readAll().size(), 2u);

    // The document breaks off inside a string. Only the fallback is checked here, not the log.
    auto corrupt = preferencesWith("{\"feed_layout\":\"le");
    layout.set(FeedLayout::left);
    runTask(loadFeedLayoutSetting(corrupt, layout));
    EXPECT_EQ(layout.value(), FeedLayout::full);
}

TEST_F(DisplaySettingsTest, PreferencesPersistThroughTheFile)
{
    const QString path = QDir(folders.root()).filePath(QStringLiteral("persist.json"));
    {
        Preferences preferences(path);
        preferences.setString(QStringLiteral("read_cursor_a/b"), QStringLiteral("x"));
        preferences.setBool(kTopicsAsListKey, false);
        // Only this last write is awaited, yet the checks below need the two before it in the file
        // as well.
        runTask(preferences.setInt(QStringLiteral("last_exit_seen"), 10));
    }
    // The first object has ended with its scope before the same path is opened again.
    Preferences reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("read_cursor_a/b")), QStringLiteral("x"));
    EXPECT_EQ(reopened.getBool(kTopicsAsListKey), false);
    EXPECT_EQ(reopened.getInt(QStringLiteral("last_exit_seen")), 10);
    // Keys are case-sensitive, so the upper-case spelling finds nothing.
    EXPECT_EQ(reopened.getString(QStringLiteral("READ_CURSOR_A/B")), std::nullopt);
}

TEST_F(DisplaySettingsTest, ChatListWidthMustBeAFiniteNumber)
{
    // 1e999 is well-formed JSON but beyond the largest double, about 1.8e308, so it has to give
    // none just as a text does.
    const std::vector<std::pair<QByteArray, std::optional<double>>> cases = {
        {R"({"desktop.chat_list_width":360.5})", 360.5},
        {R"({"desktop.chat_list_width":1e999})", std::nullopt},
        {R"({"desktop.chat_list_width":"wide"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &[stored, expected] : cases) {
        auto preferences = preferencesWith(stored);
        EXPECT_EQ(chatListWidth(preferences), expected) << stored.constData();
    }
}

TEST(TabsTest, DesktopShowsChatsInfoAndSettings)
{
    QStringList labels;
    for (AppTab tab : visibleTabs())
        labels << appTabLabel(tab);
    // One comparison covers the choice of tabs, their order and their labels.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Чаты"), QStringLiteral("Инфо"), QStringLiteral("Настройки")}));
}

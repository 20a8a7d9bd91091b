/*
 * Writes a preferences file for each case, loads the emojis from it and compares the result,
 * covering missing, malformed and untidy lists.
 */
#include "app/ui/chat/state/recent_emojis.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

TEST(RecentEmojis, theStoredListIsOfferedWhenItHoldsEmojisElseTheDefault)
{
    struct Case
    {
        const char *name;
        // None means that no file is written at all, unlike an empty array, which is stored under
        // the key.
        std::optional<nlohmann::json> stored;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, defaultQuickReactions()},
        {"the stored order", nlohmann::json{"🔥", "👍"}, {u"🔥"_s, u"👍"_s}},
        {"repeats and blanks dropped, five at most",
         nlohmann::json{"🔥", "", "🔥", "1", "2", "3", "4", "5"},
         {u"🔥"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
        {"an empty list", nlohmann::json::array(), defaultQuickReactions()},
        {"a value of another kind", nlohmann::json("🔥"), defaultQuickReactions()},
        {"an element of another kind", nlohmann::json{"🔥", 3}, defaultQuickReactions()},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(u"prefs.json"_s);
        if (c.stored) {
            // The file lives only in this block, so it is closed and its bytes are written out
            // before Preferences opens the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The inner pair of braces becomes a member, so this is an object with the one key,
            // not an array.
            file.write(QByteArray::fromStdString(
                nlohmann::json{{kRecentEmojisKey.toStdString(), *c.stored}}.dump()));
        }
        Preferences preferences(path);
        EXPECT_EQ(loadRecentEmojis(preferences), c.expected) << c.name;
    }
}

} // namespace
} // namespace kiveta

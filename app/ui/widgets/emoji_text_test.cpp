/*
 * Checks the runs found in sample texts and the rich text made from them.
 */
#include "app/ui/widgets/emoji_text.h"

#include <QLineEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace kiveta;

TEST(EmojiTextTest, OnlyEmojiClustersFormRunsNeverSpacesOrDigits)
{
    // Each pair is start and length in UTF-16 units: the family is three emoji of 2 and two
    // joiners of 1, so 8. The bare heart has no variation selector and stays text.
    const std::vector<std::pair<QString, QList<TextRun>>> cases = {
        {QStringLiteral("Анна 🏔 в пути ❤️"), {{5, 2}, {15, 2}}},
        {QStringLiteral("😀 😀"), {{0, 2}, {3, 2}}},
        {QStringLiteral("😀😀"), {{0, 4}}},
        {QStringLiteral("1️⃣ 2026"), {{0, 3}}},
        {QStringLiteral("🇷🇺"), {{0, 4}}},
        {QStringLiteral("👨‍👩‍👧!"), {{0, 8}}},
        {QStringLiteral("❤ ☺ 123 #"), {}},
        {QString(), {}},
    };
    for (const auto &[text, runs] : cases)
        EXPECT_EQ(emojiRuns(text), runs) << text.toStdString();
    EXPECT_EQ(
        emojiHtml(QStringLiteral("<b> 😀\nok")),
        QStringLiteral("&lt;b&gt; <span style=\"font-family:'Noto Color Emoji'\">😀</span><br>ok"));
}

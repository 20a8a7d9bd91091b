/*
 * Checks that a displayed name loses its harmful characters, keeps its legitimate ones and does
 * not disturb the sentence around it. The first two tests compare strings: hostile or unusual
 * names against their expected form, and emoji sequences against themselves. The last one lays out
 * a whole sentence with Qt and compares positions on screen, because a string comparison cannot
 * show how bidirectional text is ordered. The expected values are wrapped by a separate helper, so
 * a wrong isolate character in the code under test is noticed.
 */
#include "app/core/display_name.h"

#include "app/ui/widgets/emoji_text.h"

#include <QTextLayout>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// Builds text from raw UTF-16 units, which allows lone and reversed surrogates that a normal
// string literal cannot hold.
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

// Visual x of each logical position of a one-line layout of the text.
QList<qreal> visualPositions(const QString &text)
{
    QTextLayout layout(text);
    QTextOption option;
    // Fixes the base direction, so that positions grow to the right for the surrounding text
    // whatever the name contains.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<qreal> positions;
    // Asks for each UTF-16 index, so the result has one entry per unit of the string and can be
    // indexed by string position.
    for (qsizetype i = 0; i < text.size(); ++i)
        positions.append(line.cursorToX(int(i)));
    return positions;
}

} // namespace

TEST(DisplayNameTest, HostileNamesLoseTheirControlsAndStayIsolated)
{
    // Removed characters leave no space behind, so "Eve\nAdam" becomes "EveAdam". Of an escape
    // sequence just the ESC goes, and its printable rest "[31m" stays. The Persian word keeps
    // U+200C, which it needs for correct shaping. Names with nothing left after filtering and
    // trimming show kNamelessName, still inside the isolate.
    const std::vector<std::tuple<const char *, QString, QString>> cases = {
        {"right-to-left override", QStringLiteral("Eve\u202Egnp.exe"),
         QStringLiteral("Evegnp.exe")},
        {"left-to-right override", QStringLiteral("\u202DEve\u202C"), QStringLiteral("Eve")},
        {"embeddings", QStringLiteral("\u202AEve\u202C \u202BАдам\u202C"),
         QStringLiteral("Eve Адам")},
        {"isolates, even an unclosed one", QStringLiteral("\u2067Eve\u2069 \u2066Adam \u2068x"),
         QStringLiteral("Eve Adam x")},
        {"a closing isolate that would end ours early", QStringLiteral("Eve\u2069\u202E!"),
         QStringLiteral("Eve!")},
        {"marks", QStringLiteral("E\u200Ev\u200Fe\u061C"), QStringLiteral("Eve")},
        {"NUL", QStringLiteral("Eve") + QChar(0) + QStringLiteral("Adam"),
         QStringLiteral("EveAdam")},
        {"line breaks and tabs", QStringLiteral("Eve\nAdam\r\n\tLilith"),
         QStringLiteral("EveAdamLilith")},
        {"escape sequence", QStringLiteral("\x1B[31mEve\x7F"), QStringLiteral("[31mEve")},
        {"C1 controls", QStringLiteral("Eve\u0085Adam\u009B"), QStringLiteral("EveAdam")},
        {"line and paragraph separators", QStringLiteral("Eve\u2028Adam\u2029"),
         QStringLiteral("EveAdam")},
        {"lone high surrogate", QStringLiteral("Eve") + units({0xD83D}), QStringLiteral("Eve")},
        {"lone low surrogate", units({0xDE00}) + QStringLiteral("Eve"), QStringLiteral("Eve")},
        {"reversed surrogate pair", QStringLiteral("Eve") + units({0xDE00, 0xD83D}),
         QStringLiteral("Eve")},
        {"padding", QStringLiteral("  Eve Adam \u00A0"), QStringLiteral("Eve Adam")},
        {"right-to-left name", QStringLiteral("مرحبا بك"), QStringLiteral("مرحبا بك")},
        {"Hebrew with digits", QStringLiteral("שלום 12"), QStringLiteral("שלום 12")},
        {"zero-width non-joiner of a Persian word", QStringLiteral("می\u200Cخواهم"),
         QStringLiteral("می\u200Cخواهم")},
        {"empty", QString(), kNamelessName},
        {"blank", QStringLiteral(" \t\u3000 "), kNamelessName},
        {"nothing but controls", QStringLiteral("\u202E\u2066\n") + QChar(0), kNamelessName},
    };
    for (const auto &[label, name, shown] : cases)
        EXPECT_EQ(displayName(name), isolated(shown)) << label;
}

TEST(DisplayNameTest, EmojiSequencesSurviveWhole)
{
    // These sequences depend on invisible or combining characters; losing one would split the
    // picture into several or change it.
    const std::vector<QString> names = {
        QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"), // joined with U+200D
        QStringLiteral("\u2764\uFE0F"),                               // variation selector 16
        QStringLiteral("1\uFE0F\u20E3"),                              // keycap
        QStringLiteral(
            "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"), // tags
        QStringLiteral("\U0001F1F7\U0001F1FA"), // regional indicators
        QStringLiteral("\U0001F44B\U0001F3FD"), // skin tone modifier
    };
    for (const QString &emoji : names) {
        const QString shown = displayName(QStringLiteral("Kira ") + emoji);
        EXPECT_EQ(shown, isolated(QStringLiteral("Kira ") + emoji)) << emoji.toStdString();
        // The run starts at 6: the isolate takes index 0 and "Kira " takes 1 to 5. Its length is
        // in UTF-16 units, so the family of three pairs and two joiners counts 8, and it has to be
        // found as one run.
        EXPECT_EQ(emojiRuns(shown), (QList<TextRun>{{6, emoji.size()}})) << emoji.toStdString();
    }
}

// What the isolate is for: the text around a name keeps its own order on screen, and the name
// stays between the text before it and the text after it.
TEST(DisplayNameTest, TextAroundANameKeepsItsOrderOnScreen)
{
    const QString before = QStringLiteral("Вас добавил ");
    // Starts with a space and digits, which have no strong direction of their own. Next to a
    // right-to-left name without an isolate they would be drawn on its other side.
    const QString after = QStringLiteral(" 12 раз, exe.");
    // Mixes names that are right-to-left by nature with names that carry controls, including one
    // that tries to close the isolate early.
    const std::vector<QString> names = {
        QStringLiteral("Eve\u202Egnp.exe"), QStringLiteral("مرحبا"),
        QStringLiteral("\u202Bשלום"),       QStringLiteral("\u2067מרים\u2069 12"),
        QStringLiteral("Eve\u2069\u202E"),
    };
    for (const QString &name : names) {
        const QString shown = displayName(name);
        const QList<qreal> x = visualPositions(before + shown + after);
        // Index of the first character after the name and its closing isolate.
        const qsizetype nameEnd = before.size() + shown.size();
        // Each character must stand strictly to the right of the one before it, which is plain
        // left-to-right order.
        for (qsizetype i = 1; i < before.size(); ++i)
            EXPECT_LT(x[i - 1], x[i]) << name.toStdString() << " before, at " << i;
        // Starts one past nameEnd so that the comparison stays within the text after the name.
        for (qsizetype i = nameEnd + 1; i < x.size(); ++i)
            EXPECT_LT(x[i - 1], x[i]) << name.toStdString() << " after, at " << i;
        // The name may run right to left inside, so its own order is not checked. Its positions
        // just have to lie between the last character before it and the first one after it.
        for (qsizetype i = before.size(); i < nameEnd; ++i) {
            EXPECT_GE(x[i], x[before.size() - 1]) << name.toStdString() << " name, at " << i;
            EXPECT_LE(x[i], x[nameEnd]) << name.toStdString() << " name, at " << i;
        }
    }
}

#include "app/model/format_span.h"

#include <QSet>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using nlohmann::ordered_json;

TEST(FormatSpan, isAValueWithATextForm)
{
    const FormatSpan span{3, 5, FormatStyle::bold};
    EXPECT_EQ(span.text(), QStringLiteral("bold(3, 5)"));
    EXPECT_EQ(span, (FormatSpan{3, 5, FormatStyle::bold}));
    EXPECT_EQ(qHash(span), qHash(FormatSpan{3, 5, FormatStyle::bold}));
    const QSet<FormatSpan> spans{span, {3, 5, FormatStyle::bold}, {3, 5, FormatStyle::italic}};
    EXPECT_EQ(spans.size(), 2);
}

TEST(FormatSpan, readsItsJsonAndDropsUnknownStyles)
{
    const FormatSpan span{2, 4, FormatStyle::spoiler};
    EXPECT_EQ(formatSpanToJson(span).dump(), R"({"at":2,"len":4,"style":"spoiler"})");
    EXPECT_EQ(formatSpanFromJson(formatSpanToJson(span)), span);
    EXPECT_EQ(formatSpanFromJson(ordered_json::parse(R"({"style":"code","len":2.7})")),
              (FormatSpan{0, 2, FormatStyle::code}));
    EXPECT_EQ(formatSpanFromJson(ordered_json::parse(R"({"at":1,"len":2,"style":"Bold"})")),
              std::nullopt);
    EXPECT_EQ(formatSpanFromJson(ordered_json::parse(R"({"at":1,"len":2})")), std::nullopt);
    EXPECT_ANY_THROW(formatSpanFromJson(ordered_json::parse(R"({"at":"1","style":"bold"})")));
}

TEST(FormatSpan, maskSpoilersHidesEachSpoilerInAtMostEightBullets)
{
    using S = FormatStyle;
    struct Case
    {
        const char *name;
        QString text;
        QList<FormatSpan> formats;
        QString expected;
    };
    const QString twenty(20, QLatin1Char('x'));
    const Case cases[] = {
        {"no spoiler", QStringLiteral("привет"), {{0, 3, S::bold}}, QStringLiteral("привет")},
        {"all of 20", twenty, {{0, 20, S::spoiler}}, QString(8, QChar(0x2022))},
        {"in the middle", QStringLiteral("код 1234 тут"), {{4, 4, S::spoiler}},
         QStringLiteral("код •••• тут")},
        {"unsorted", QStringLiteral("ab cd ef"), {{6, 2, S::spoiler}, {0, 2, S::spoiler}},
         QStringLiteral("•• cd ••")},
        {"overlap cut at the previous end", QStringLiteral("abcdef"),
         {{0, 4, S::spoiler}, {2, 3, S::spoiler}}, QStringLiteral("•••••f")},
        {"past the end", QStringLiteral("abc"), {{1, 10, S::spoiler}, {5, 2, S::spoiler}},
         QStringLiteral("a••")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maskSpoilers(c.text, c.formats), c.expected);
    }
}

} // namespace
} // namespace kiveta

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

} // namespace
} // namespace kiveta

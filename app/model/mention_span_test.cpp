/*
 * Checks the mention JSON in both directions, the defaults for missing keys, and the hash together
 * with equality.
 */
#include "app/model/mention_span.h"

#include <QSet>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using nlohmann::ordered_json;

TEST(MentionSpan, writesAllKeysAndReadsMissingOnesAsDefaults)
{
    const MentionSpan span{QStringLiteral("user-1"), 0, 5};
    EXPECT_EQ(mentionSpanToJson(span).dump(), R"({"userId":"user-1","at":0,"len":5})");
    EXPECT_EQ(mentionSpanFromJson(mentionSpanToJson(span)), span);
    EXPECT_EQ(mentionSpanFromJson(ordered_json::parse(R"({"len":3})")), (MentionSpan{{}, 0, 3}));
    // A present value of the wrong type throws; it does not fall back to the default.
    EXPECT_ANY_THROW(mentionSpanFromJson(ordered_json::parse(R"({"userId":7})")));
    EXPECT_EQ((QSet<MentionSpan>{span, span}).size(), 1);
}

} // namespace
} // namespace kiveta

/*
 * Tests the JSON form of a draft in both directions. Reading is covered by a table of inputs, each
 * paired with the JSON it should give when written back or with none for a refused value, and by
 * inputs that must throw. The last test reads a whole map of chats.
 */
#include "app/chats/drafts/chat_draft.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

TEST(ChatDraft, WritesOnlyWhatIsSetInFixedKeyOrder)
{
    ChatDraft draft;
    draft.text = u"hi"_s;
    EXPECT_EQ(draftToJson(draft).dump(), R"({"text":"hi"})");

    // An empty view is set, unlike no view, so "view": "" must appear in the output.
    draft.view = u""_s;
    draft.replyTo = 7;
    // Mentions are set before formats here but must be written after them.
    draft.mentions = {MentionSpan{u"u2"_s, 0, 2}};
    draft.formats = {FormatSpan{1, 1, FormatStyle::spoiler}};
    ChatDraft other;
    other.text = u"там"_s;
    draft.others.insert(u"*"_s, other);
    // The expected text is parsed and dumped again only to drop its spacing; ordered JSON keeps
    // its key order.
    EXPECT_EQ(draftToJson(draft).dump(),
              Json::parse(R"({"text": "hi", "formats": [{"at": 1, "len": 1, "style": "spoiler"}],
                             "mentions": [{"userId": "u2", "at": 0, "len": 2}], "replyTo": 7,
                             "view": "", "others": {"*": {"text": "там"}}})")
                  .dump());
    EXPECT_EQ(draftFromJson(draftToJson(draft)), draft);
}

TEST(ChatDraft, ReadingDropsWhatItCannotTakeAndKeepsTheRest)
{
    struct Case
    {
        const char *name;
        const char *json;
        std::optional<Json> expected; // as written back; none when the value is no draft
    };
    // In the style case "Bold" and "wavy" match no style and 3 is no object; the last span stays,
    // with its offset 2.9 cut to 2 and its missing length read as 0.
    const Case cases[] = {
        {"not an object", R"([1])", std::nullopt},
        {"text missing", R"({"view": "a"})", std::nullopt},
        {"text not a text", R"({"text": 5})", std::nullopt},
        {"a style of another case or unknown is dropped",
         R"({"text": "x", "formats": [{"style": "Bold"}, {"style": "wavy"}, 3,
                                     {"at": 2.9, "style": "code"}]})",
         Json::parse(R"({"text": "x", "formats": [{"at": 2, "len": 0, "style": "code"}]})")},
        {"a mention without a user or offset",
         R"({"text": "x", "mentions": [{"len": 1}, "u"], "formats": {}})",
         Json::parse(R"({"text": "x", "mentions": [{"userId": "", "at": 0, "len": 1}]})")},
        {"nested others, blank others and non-draft others go",
         R"({"text": "x", "others": {"a": {"text": "y", "view": "a",
                                           "others": {"b": {"text": "z"}}},
                                     "b": {"text": " \n"}, "c": 4}})",
         Json::parse(R"({"text": "x", "others": {"a": {"text": "y", "view": "a"}}})")},
    };
    for (const Case &c : cases) {
        const auto draft = draftFromJson(Json::parse(c.json));
        if (!c.expected) {
            EXPECT_FALSE(draft) << c.name;
            continue;
        }
        // Ends the test on failure, since the next line dereferences the draft.
        ASSERT_TRUE(draft) << c.name;
        EXPECT_EQ(draftToJson(*draft).dump(), c.expected->dump()) << c.name;
    }
    EXPECT_THROW(draftFromJson(Json::parse(R"({"text": "x", "replyTo": "7"})")), FormatException);
    EXPECT_THROW(draftFromJson(Json::parse(R"({"text": "x", "formats": [{"at": "1"}]})")),
                 FormatException);
}

TEST(ChatDraft, ParsingTheStoredMapKeepsNonBlankDraftsInOrder)
{
    // "a" is blank because a tab is white space, and "c" has no "text" and so is no draft.
    const ChatDrafts drafts = parseDrafts(Json::parse(
        R"({"b": {"text": "1"}, "a": {"text": "\t"}, "c": {"no": 1}, "d": {"text": "2"}})"));
    QStringList ids;
    for (const auto &[id, draft] : drafts)
        ids.append(id);
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"d"_s}));
    EXPECT_TRUE(parseDrafts(Json::parse("[]")).isEmpty());
}

} // namespace
} // namespace kiveta

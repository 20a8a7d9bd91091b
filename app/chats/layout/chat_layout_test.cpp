// The synced layout's JSON and blob: what travels, what is dropped on the way in, and the
// canonical comparison the sync relies on.

#include "app/chats/layout/chat_layout.h"

#include <gtest/gtest.h>

using namespace kiveta;
using Json = nlohmann::ordered_json;

namespace {

// Puts the format byte before handwritten JSON without going through encodeLayoutBlob, so a test
// can feed the decoder text the encoder would not write.
QByteArray blobOf(const char *json)
{
    return QByteArray(1, ChatLayout::kFormatByte) + QByteArray(json);
}

} // namespace

TEST(ChatLayoutTest, ARoundTripKeepsEverythingButCollapsedFlagsAndBlankDrafts)
{
    ChatLayout layout;
    layout.islands.islands = {
        Island{QStringLiteral("a"), QStringLiteral("Море"), QStringLiteral("🌊"), true, false}};
    layout.islands.chats.insert(QStringLiteral("c1"), QStringLiteral("a"));
    // Deliberately not in sorted order, so the check of the ids at the end notices a list that was
    // sorted on the way.
    layout.pinnedMuted.pinned = ChatIdSet({QStringLiteral("c2"), QStringLiteral("c1")});
    layout.pinnedMuted.muted = ChatIdSet({QStringLiteral("c3")});
    layout.drafts.insert(QStringLiteral("c1"), Json{{"text", "до встречи"}});
    // Only whitespace, so it is written into the blob but not read back.
    layout.drafts.insert(QStringLiteral("c2"), Json{{"text", " \n\t "}});
    layout.hidden.insert(QStringLiteral("c9"), 41);
    layout.trusted.insert(QStringLiteral("u1"), Json{{"identity", "AAAA"}, {"generation", 2}});
    layout.names[std::string("u1")] = Json{{"n", "Аня"}, {"t", 1700000000000}};

    const QByteArray blob = encodeLayoutBlob(layout);
    EXPECT_EQ(blob.front(), char(200));
    EXPECT_FALSE(blob.contains("collapsed"));
    // The eleven characters right after the format byte: "islands" is the first key written.
    EXPECT_EQ(blob.mid(1, 11), QByteArray(R"({"islands":)"));
    const std::optional<ChatLayout> back = decodeLayoutBlob(blob);
    ASSERT_TRUE(back);
    // The two losses a round trip may have are applied by hand, so that one comparison covers the
    // rest.
    ChatLayout expected = layout;
    expected.islands.islands[0].collapsed = false;
    expected.drafts.remove(QStringLiteral("c2"));
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(back->pinnedMuted.pinned.ids(),
              (QStringList{QStringLiteral("c2"), QStringLiteral("c1")}));
    // An empty layout still encodes to an object with all its keys, and those empty values must
    // read as empty again.
    EXPECT_TRUE(decodeLayoutBlob(encodeLayoutBlob(ChatLayout()))->isEmpty());
}

TEST(ChatLayoutTest, OnlyTheLayoutFormatDecodes)
{
    // In turn: no bytes, the format byte alone, another first byte, an array, JSON cut short, a
    // stray byte that is not UTF-8 after a valid object, and an object without the format byte,
    // whose brace is then taken for it.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray(1, char(200)), QByteArray("\x01{}"), blobOf("[1]"),
          blobOf(R"({"islands":)"), blobOf("{}") + QByteArray("\xff"), QByteArray("{}")})
        EXPECT_FALSE(decodeLayoutBlob(bytes)) << bytes.toHex().toStdString();
    // The smallest blob that decodes, as no key is required.
    EXPECT_TRUE(decodeLayoutBlob(blobOf("{}")));
}

TEST(ChatLayoutTest, AMalformedElementIsSkippedAloneAndDescribed)
{
    // Each section holds a broken value, and all but "muted" also hold a good one that must
    // survive.
    const QByteArray blob = blobOf(R"({
        "pinned":["c1",7,"c2"],
        "muted":"c3",
        "hidden":{"c4":12,"c5":"twelve","c6":3.9},
        "trusted":{"u1":{"identity":"AAAA","generation":"2"},"u2":{"identity":"BBBB"},"u3":5},
        "names":{"u1":{"n":"Аня","t":5},"u2":{"t":"soon"},"u3":{"t":6.5}},
        "drafts":{"c1":{"text":"черновик"},"c2":{"body":"x"}}})");
    QStringList skipped;
    const std::optional<ChatLayout> layout = decodeLayoutBlob(blob, &skipped);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->pinnedMuted.pinned.ids(),
              (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_TRUE(layout->pinnedMuted.muted.isEmpty());
    // c5 is a text and goes; 3.9 is cut to 3.
    EXPECT_EQ(layout->hiddenJson(), Json::parse(R"({"c4":12,"c6":3})"));
    EXPECT_EQ(layout->trusted.keys(), QStringList{QStringLiteral("u2")});
    // u3 has no "n", which becomes null, and its time 6.5 becomes 6.
    EXPECT_EQ(layout->names, Json::parse(R"({"u1":{"n":"Аня","t":5},"u3":{"n":null,"t":6}})"));
    EXPECT_EQ(layout->drafts.keys(), QStringList{QStringLiteral("c1")});
    // One note each for the 7 in "pinned", the text in "muted", c5, the trusted u1 and u3, the
    // name of u2 and the draft of c2.
    EXPECT_EQ(skipped.size(), 7) << skipped.join(QStringLiteral("; ")).toStdString();
}

TEST(ChatLayoutTest, CanonicalFormSortsObjectKeysByUtf16AndKeepsArrayOrder)
{
    // a and b differ only in key order, at both levels; c has the inner array turned round, which
    // must count as a difference.
    const Json a = Json::parse(R"({"b":{"y":1,"x":[2,1]},"a":true})");
    const Json b = Json::parse(R"({"a":true,"b":{"x":[2,1],"y":1}})");
    const Json c = Json::parse(R"({"a":true,"b":{"x":[1,2],"y":1}})");
    EXPECT_TRUE(canonicalEqual(a, b));
    EXPECT_FALSE(canonicalEqual(a, c));
    EXPECT_EQ(canonicalJson(a).dump(), R"({"a":true,"b":{"x":[2,1],"y":1}})");
    // U+FF5E sorts before U+1F600 in UTF-8 bytes but after it in UTF-16 code units.
    const Json wide = Json::parse(R"({"😀":1,"～":2})");
    // U+1F600 starts with the code unit D83D, below FF5E, so it stays first; a sort by UTF-8 bytes
    // would have moved it to the end.
    EXPECT_EQ(canonicalJson(wide).begin().key(), "😀");
}

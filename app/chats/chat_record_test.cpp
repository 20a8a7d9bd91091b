/*
 * Checks the JSON form of a chat record from both ends: writing must follow a fixed key order and
 * leave out unset fields, and reading that text must restore the same record. The second test
 * feeds the reader values of wrong types, which become defaults, none or skipped entries, apart
 * from the few inputs that must throw.
 */
#include "app/chats/chat_record.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(ChatRecordTest, WritesOnlyWhatItHoldsInItsKeyOrderAndReadsItBack)
{
    ChatRecord bare;
    bare.id = QStringLiteral("c1");
    bare.title = QStringLiteral("Поход");
    EXPECT_EQ(bare.toJson().dump(), R"({"id":"c1","title":"Поход","isDirect":false})");

    ChatRecord full = bare;
    full.isDirect = true;
    full.isSolo = true;
    full.members.insert(QStringLiteral("d2"), QStringLiteral("Борис"));
    // The odd 123 milliseconds would be lost in a time text cut to whole seconds, and the
    // comparisons below would fail.
    full.closedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    full.hiddenUpTo = 12;
    // The byte 0xff is not valid UTF-8, so these three bytes can pass through JSON text only when
    // encoded.
    full.mlsGroupId = QByteArray("\x01\x02\xff", 3);
    full.freshAt = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000);
    full.avatarUrl = QStringLiteral("http://127.0.0.1/api/avatars/a");
    const nlohmann::ordered_json json = full.toJson();
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "title", "isDirect", "isSolo", "members", "closedAt",
                                        "hiddenUpTo", "mlsGroupId", "freshAt", "avatarUrl"}));
    const ChatRecord back = readChatRecord(nlohmann::json::parse(json.dump()));
    EXPECT_EQ(back, full);
    EXPECT_EQ(back.closedAt->toMSecsSinceEpoch(), 1'700'000'000'123);
}

TEST(ChatRecordTest, ReadsLooseFieldsTolerantlyAndRefusesAMissingIdOrTitle)
{
    const ChatRecord loose = readChatRecord(nlohmann::json::parse(R"({
        "id": "c1", "title": "t", "isDirect": "true", "isSolo": 1,
        "members": {"d1": "Анна", "d2": 5}, "closedAt": "yesterday", "freshAt": 7,
        "hiddenUpTo": 9.8, "mlsGroupId": "not base64!", "avatarUrl": 3})"));
    EXPECT_FALSE(loose.isDirect);
    EXPECT_FALSE(loose.isSolo);
    EXPECT_EQ(loose.members,
              (QMap<QString, QString>{{QStringLiteral("d1"), QStringLiteral("Анна")}}));
    EXPECT_EQ(loose.closedAt, std::nullopt);
    EXPECT_EQ(loose.freshAt, std::nullopt);
    // A fractional count is cut, not rounded: 9.8 gives 9.
    EXPECT_EQ(loose.hiddenUpTo, 9);
    EXPECT_EQ(loose.mlsGroupId, std::nullopt);
    EXPECT_EQ(loose.avatarUrl, std::nullopt);
    EXPECT_EQ(readChatRecord(nlohmann::json::parse(R"({"id":"c","title":"t","members":[1]})"))
                  .members.size(),
              0);

    // The number 1 as an id is refused, not turned into text, and "5" as hiddenUpTo throws
    // although a time of the wrong type reads as none.
    for (const char *bad : {R"({"title": "t"})", R"({"id": "c"})", R"({"id": 1, "title": "t"})",
                            R"({"id": "c", "title": "t", "hiddenUpTo": "5"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readChatRecord(nlohmann::json::parse(bad)), FormatException);
    }
}

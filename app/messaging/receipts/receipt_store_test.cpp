/*
 * Checks the receipt body format, the merge rule and the stored form, from the pure functions up
 * to a preference file on disk. The store tests write through one store and then read back through
 * it, or through a second Preferences object opened on the same file, to show that the data
 * survives a reload. Malformed input is covered at two levels: a bad entry is dropped alone, while
 * a bad envelope or an unreadable value yields nothing.
 */
#include "app/messaging/receipts/receipt_body.h"
#include "app/messaging/receipts/receipt_store.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

CursorMap topics(std::initializer_list<std::pair<QString, qint64>> entries)
{
    CursorMap made;
    for (const auto &[key, seq] : entries)
        made.insert(key, seq);
    return made;
}

// Dereferences the parse result unchecked, so it may be given only well-formed ISO times.
Micros at(const char *iso)
{
    return *parseIso(QString::fromLatin1(iso));
}

// The members build on each other in declaration order: the folder gives the preference file its
// path, and the store keeps using the preferences. Reordering them would use a member before it is
// constructed.
class ReceiptStoreTest : public ::testing::Test
{
protected:
    kiveta::testing::TempAppFolders m_folders;
    Preferences m_preferences{QDir(m_folders.supportFolder()).filePath(QStringLiteral("p.json"))};
    ReceiptStore m_store{QStringLiteral("u1"), m_preferences};
};

} // namespace

TEST(ReceiptBodyTest, CarriesTheTopicMapAndRefusesOtherShapes)
{
    const CursorMap read = topics({{QString(), 12}, {QStringLiteral("*"), 9}, {QStringLiteral("t1"), 4}});
    const QByteArray body = encodeReceiptBody(read, at("2026-12-31T09:15:02.123Z"));
    const auto json = nlohmann::json::parse(body.toStdString());
    EXPECT_EQ(json["v"], 1);
    EXPECT_EQ(json["at"], "2026-12-31T09:15:02.123Z");
    EXPECT_EQ(readReceiptBody(body), read);

    // Inside a valid body, topics are judged singly: the string and the null are dropped, while
    // 4.0 is accepted as seq 4.
    EXPECT_EQ(readReceiptBody(R"({"v":1,"m":{"":3,"t1":"x","t2":null,"t3":4.0}})"),
              topics({{QString(), 3}, {QStringLiteral("t3"), 4}}));
    // Here the envelope itself is wrong, so the whole body is refused. A version that is missing,
    // is 2 or is the string "1" counts as wrong, as does an "m" that is missing or an array.
    for (const char *refused : {"", "not json", "[1]", R"({"m":{"":1}})", R"({"v":2,"m":{"":1}})",
                                R"({"v":"1","m":{"":1}})", R"({"v":1,"m":[1]})", R"({"v":1})"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(readReceiptBody(refused), std::nullopt);
    }
}

TEST(ReceiptMergeTest, NeverLowersASeqNorMovesTheTimeBack)
{
    const StoredReceipt stored{topics({{QString(), 10}, {QStringLiteral("t1"), 5}}),
                               at("2026-12-31T10:00:00Z")};
    struct Case
    {
        const char *name;
        std::optional<StoredReceipt> stored;
        CursorMap received;
        Micros sentAt;
        StoredReceipt expected;
    };
    // The last case shows that seq and time are merged independently. The receipt is an hour
    // older, so the time stays at 10:00 and 7 does not lower 10, yet its 6 still raises t1 from 5.
    const Case cases[] = {
        {"first receipt of the device", std::nullopt, topics({{QString(), 3}}),
         at("2026-12-31T09:00:00Z"), {topics({{QString(), 3}}), at("2026-12-31T09:00:00Z")}},
        {"newer and further", stored, topics({{QString(), 12}, {QStringLiteral("t2"), 1}}),
         at("2026-12-31T11:00:00Z"),
         {topics({{QString(), 12}, {QStringLiteral("t1"), 5}, {QStringLiteral("t2"), 1}}),
          at("2026-12-31T11:00:00Z")}},
        {"late and behind", stored, topics({{QString(), 7}, {QStringLiteral("t1"), 6}}),
         at("2026-12-31T09:00:00Z"),
         {topics({{QString(), 10}, {QStringLiteral("t1"), 6}}), at("2026-12-31T10:00:00Z")}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(mergeReceipt(each.stored, each.received, each.sentAt), each.expected);
    }
}

TEST_F(ReceiptStoreTest, MergesThroughOneChainAndReadsBackWhatItWrote)
{
    const QString chat = QStringLiteral("c1");
    // Issued together: each merge runs on the result of the one before.
    auto merges = [&]() -> QCoro::Task<void> {
        // QCoro tasks start when called, so all three merges are issued before the first await.
        // The third is for d1 again with a lower seq and an earlier time, and must leave 4 at
        // 10:00 in place.
        auto first = m_store.merge(chat, QStringLiteral("d1"), topics({{QString(), 4}}),
                                   at("2026-12-31T10:00:00Z"));
        auto second = m_store.merge(chat, QStringLiteral("d2"), topics({{QString(), 6}}),
                                    at("2026-12-31T10:00:01Z"));
        auto third = m_store.merge(chat, QStringLiteral("d1"), topics({{QString(), 2}}),
                                   at("2026-12-31T09:00:00Z"));
        co_await std::move(first);
        co_await std::move(second);
        co_await std::move(third);
    };
    // The lambda captures by reference and is itself a coroutine, so it has to stay alive until
    // the task ends; runTask finishes within its scope.
    runTask(merges());
    ChatReceipts expected;
    expected.insert(QStringLiteral("d1"), {topics({{QString(), 4}}), at("2026-12-31T10:00:00Z")});
    expected.insert(QStringLiteral("d2"), {topics({{QString(), 6}}), at("2026-12-31T10:00:01Z")});
    EXPECT_EQ(m_store.load().value(chat), expected);

    // Pending writes must reach the file before a second Preferences object reads it, otherwise
    // the reload could see older content.
    runTask(m_preferences.drained());
    Preferences reloaded(m_preferences.path());
    EXPECT_EQ(ReceiptStore(QStringLiteral("u1"), reloaded).load().value(chat), expected);
    // The account id is part of the preference key, so another account on the same file sees
    // nothing.
    EXPECT_TRUE(ReceiptStore(QStringLiteral("u2"), reloaded).load().isEmpty());

    // A second chat is added so that forgetting the first can be seen to leave others alone.
    runTask(m_store.merge(QStringLiteral("c2"), QStringLiteral("d1"), topics({{QString(), 1}}),
                          at("2026-12-31T10:00:00Z")));
    runTask(m_store.forgetChat(chat));
    EXPECT_EQ(m_store.load().keys(), QStringList{QStringLiteral("c2")});
    runTask(m_store.clearAll());
    // Clearing removes the preference itself; an empty {} left behind would fail this check.
    EXPECT_EQ(m_preferences.getString(m_store.key()), std::nullopt);
}

TEST_F(ReceiptStoreTest, KeepsOnlyWellFormedEntries)
{
    // Each bad entry breaks one rule: d2 has an array for "m", d3 an unreadable time, d4 no time,
    // and c2 is not an object. Only c1 with d1 may remain.
    runTask(m_preferences.setString(
        m_store.key(),
        QStringLiteral(R"({"c1": {"d1": {"m": {"": 3}, "at": "2026-12-31T10:00:00Z"},
                              "d2": {"m": [3], "at": "2026-12-31T10:00:00Z"},
                              "d3": {"m": {"": 3}, "at": "yesterday"},
                              "d4": {"m": {"": 3}}},
                       "c2": 5})")));
    const ReceiptMap loaded = m_store.load();
    EXPECT_EQ(loaded.keys(), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(loaded.value(QStringLiteral("c1")).keys(), QStringList{QStringLiteral("d1")});

    // The second value is valid JSON but not an object, which counts as unreadable just like
    // broken text.
    for (const char *unreadable : {"not json", "[]"}) {
        runTask(m_preferences.setString(m_store.key(), QString::fromLatin1(unreadable)));
        EXPECT_TRUE(m_store.load().isEmpty());
    }
    // The value now has another type altogether, an integer where the store expects text. Loading
    // gives an empty map, and the merge below starts from that and overwrites it, leaving one
    // device.
    runTask(m_preferences.setInt(m_store.key(), 5));
    EXPECT_TRUE(m_store.load().isEmpty());
    runTask(m_store.merge(QStringLiteral("c1"), QStringLiteral("d1"), topics({{QString(), 1}}),
                          at("2026-12-31T10:00:00Z")));
    EXPECT_EQ(m_store.load().value(QStringLiteral("c1")).size(), 1) << "the next write replaces it";
}

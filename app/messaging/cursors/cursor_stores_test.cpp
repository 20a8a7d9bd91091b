/*
 * Checks the read and topic cursor stores against a preferences file in a temporary folder,
 * together with the free functions that raise and combine cursors. Both stores of the fixture
 * share one Preferences, so a test can plant raw text under a store's key and see how the store
 * reads it. Changes are judged by the map they return and, in several tests, also by a fresh load,
 * because a right return value alone does not show that anything was stored.
 */
#include "app/messaging/cursors/read_cursor_store.h"
#include "app/messaging/cursors/topic_cursor_store.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class CursorStoresTest : public ::testing::Test
{
protected:
    // The order of these members matters: the preferences file lies in the temporary folder, and
    // the stores keep a pointer to the preferences. Members are destroyed in reverse, so the
    // stores go first and the folder last.
    kiveta::testing::TempAppFolders m_folders;
    Preferences m_preferences{QDir(m_folders.supportFolder()).filePath(QStringLiteral("p.json"))};
    ReadCursorStore m_reads{QStringLiteral("u1"), m_preferences};
    TopicCursorStore m_topics{QStringLiteral("u1"), m_preferences};
};

// Starts four changes before awaiting the first, so that they overlap. Awaiting each one before
// starting the next would pass even if the changes were not chained.
QCoro::Task<void> updateTogether(const ReadCursorStore &reads, const TopicCursorStore &topics)
{
    auto first = reads.update(QStringLiteral("c1"), 5);
    auto second = reads.update(QStringLiteral("c2"), 7);
    CursorMap main;
    main.insert(kMainTopicKey, 3);
    CursorMap topic;
    topic.insert(QStringLiteral("t1"), 4);
    auto third = topics.mergeMax(QStringLiteral("c1"), main);
    auto fourth = topics.mergeMax(QStringLiteral("c1"), topic);
    co_await std::move(first);
    co_await std::move(second);
    co_await std::move(third);
    co_await std::move(fourth);
}

// Builds the expected maps; a key given twice keeps its last seq.
CursorMap cursors(std::initializer_list<std::pair<QString, qint64>> entries)
{
    CursorMap made;
    for (const auto &[key, seq] : entries)
        made.insert(key, seq);
    return made;
}

} // namespace

TEST_F(CursorStoresTest, ReadCursorsNeverMoveBackAndSurviveAReload)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> stored;
        qint64 given;
        qint64 expected;
    };
    const Case cases[] = {
        {"first cursor of a chat", std::nullopt, 4, 4},
        {"forward", 4, 9, 9},
        {"back is refused", 9, 3, 9},
        {"same seq", 9, 9, 9},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Clearing first makes the cases independent. The stored seq is then planted with save,
        // which writes the map as given, without the rule that cursors only rise.
        runTask(m_reads.clearAll());
        if (each.stored)
            runTask(m_reads.save(cursors({{QStringLiteral("c1"), *each.stored}})));
        const CursorMap after = runTask(m_reads.update(QStringLiteral("c1"), each.given));
        EXPECT_EQ(after.value(QStringLiteral("c1")), each.expected);
        // Reads the preference again, so the returned map has to match what was stored.
        EXPECT_EQ(m_reads.load(), after);
    }

    // The chat c1 still stands at 9 from the last case above, which the expectation after the
    // reload relies on.
    runTask(m_reads.update(QStringLiteral("c2"), 2));
    runTask(m_preferences.drained());
    // A second Preferences on the same path plays the part of a restart, so it is opened after the
    // first one has drained.
    Preferences reloaded(m_preferences.path());
    EXPECT_EQ(ReadCursorStore(QStringLiteral("u1"), reloaded).load(),
              cursors({{QStringLiteral("c1"), 9}, {QStringLiteral("c2"), 2}}));
    EXPECT_TRUE(ReadCursorStore(QStringLiteral("u2"), reloaded).load().isEmpty())
        << "accounts never share cursors";

    runTask(m_reads.forgetChat(QStringLiteral("c1")));
    EXPECT_EQ(m_reads.load(), cursors({{QStringLiteral("c2"), 2}}));
    runTask(m_reads.clearAll());
    // Clearing takes the key away altogether; storing an empty map would leave the text of an
    // empty object here.
    EXPECT_EQ(m_preferences.getString(m_reads.key()), std::nullopt);
}

TEST(CursorMoves, CursorsOnlyMoveUpAndTellWhetherAnyMoved)
{
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    struct Case
    {
        const char *name;
        CursorMap held;
        CursorMap reached;
        CursorMap expected;
        bool moved;
    };
    // QMap iterates in key order, so the last case meets the refused key a before the rising key b
    // and must still report a move.
    const Case cases[] = {
        {"a new key", {}, cursors({{a, 3}}), cursors({{a, 3}}), true},
        {"a higher seq", cursors({{a, 3}}), cursors({{a, 5}}), cursors({{a, 5}}), true},
        {"the same seq", cursors({{a, 5}}), cursors({{a, 5}}), cursors({{a, 5}}), false},
        {"a lower seq", cursors({{a, 5}}), cursors({{a, 2}}), cursors({{a, 5}}), false},
        {"one of two moves", cursors({{a, 5}, {b, 1}}), cursors({{a, 2}, {b, 4}}),
         cursors({{a, 5}, {b, 4}}), true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        CursorMap cursors = each.held;
        EXPECT_EQ(moveCursorsUp(cursors, each.reached), each.moved);
        EXPECT_EQ(cursors, each.expected);
    }
}

TEST_F(CursorStoresTest, ReadCountsAreSetAsGivenAndPrunedToTheListedChats)
{
    // The same step from 9 down to 4 would be refused by update; set takes it.
    runTask(m_reads.set(QStringLiteral("c1"), 9));
    EXPECT_EQ(runTask(m_reads.set(QStringLiteral("c1"), 4)).value(QStringLiteral("c1")), 4)
        << "a count may go down after deletions";

    // Spaced as no write of the store would space it, so an untouched value shows.
    const QString stored = QStringLiteral(R"({ "c1": 4,  "c2": 7 })");
    runTask(m_preferences.setString(m_reads.key(), stored));
    // The chat c3 is listed but has no stored count, and pruning must not add one for it.
    const QStringList both{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    EXPECT_EQ(runTask(m_reads.prune(both)),
              cursors({{QStringLiteral("c1"), 4}, {QStringLiteral("c2"), 7}}));
    EXPECT_EQ(m_preferences.getString(m_reads.key()), stored) << "nothing dropped, nothing written";

    // Here c1 is missing from the list, so the edit reports a change and the shorter map is
    // written.
    EXPECT_EQ(runTask(m_reads.prune({QStringLiteral("c2")})), cursors({{QStringLiteral("c2"), 7}}));
    EXPECT_EQ(m_reads.load(), cursors({{QStringLiteral("c2"), 7}}));
}

TEST_F(CursorStoresTest, UnreadableValuesReadAsEmptyAndTheNextUpdateReplacesThem)
{
    // The first text does not parse, the second parses but is an array, and the third is an object
    // with mixed entries. Each store takes something else from the third: the read store keeps c2,
    // with 3.7 cut to 3, and the topic store keeps c3, the one entry that is itself an object. The
    // empty key inside c3 is the main topic.
    const QString storedValues[] = {
        QStringLiteral("not json"),
        QStringLiteral("[1, 2]"),
        QStringLiteral(R"({"c1": "nine", "c2": 3.7, "c3": {"": 1}})"),
    };
    for (const QString &stored : storedValues) {
        SCOPED_TRACE(stored.toStdString());
        runTask(m_preferences.setString(m_reads.key(), stored));
        runTask(m_preferences.setString(m_topics.cursorKey(), stored));
        const bool partlyReadable = stored.startsWith(QLatin1Char('{'));
        EXPECT_EQ(m_reads.load(), partlyReadable ? cursors({{QStringLiteral("c2"), 3}}) : CursorMap());
        ChatCursorMaps chats;
        if (partlyReadable)
            chats.insert(QStringLiteral("c3"), cursors({{kMainTopicKey, 1}}));
        EXPECT_EQ(m_topics.loadAll(), chats);

        // The update starts from whatever was readable. For the third text that is c2 at 3, so c1
        // and c2 are written and the entry for c3 is gone from this preference.
        runTask(m_reads.update(QStringLiteral("c1"), 1));
        EXPECT_EQ(m_reads.load().value(QStringLiteral("c1")), 1);
    }
    runTask(m_preferences.setInt(m_reads.key(), 5));
    EXPECT_TRUE(m_reads.load().isEmpty()) << "a value of another kind";
}

TEST(EffectiveTopicCursorsTest, TakeTheLargerOfTheStoredAndTheStartCursor)
{
    struct Case
    {
        const char *name;
        CursorMap stored;
        CursorMap starts;
        CursorMap expected;
    };
    const QString t1 = QStringLiteral("t1");
    // In the first case the main topic gives max(10, 12) = 12, and the all-topics key, missing
    // from the stored map, gives max(0, 12) = 12. In the second the stored 15 wins over the start
    // of 12.
    const Case cases[] = {
        {"stored behind the start", cursors({{kMainTopicKey, 10}}),
         cursors({{kMainTopicKey, 12}, {kAllTopicsKey, 12}}),
         cursors({{kMainTopicKey, 12}, {kAllTopicsKey, 12}})},
        {"stored past the start", cursors({{kMainTopicKey, 15}}),
         cursors({{kMainTopicKey, 12}, {kAllTopicsKey, 12}}),
         cursors({{kMainTopicKey, 15}, {kAllTopicsKey, 12}})},
        {"no start cursors", cursors({{kMainTopicKey, 4}, {t1, 2}}), CursorMap(),
         cursors({{kMainTopicKey, 4}, {t1, 2}})},
        {"only start cursors", CursorMap(), cursors({{t1, 6}}), cursors({{t1, 6}})},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(effectiveTopicCursors(each.stored, each.starts), each.expected);
    }
}

TEST_F(CursorStoresTest, StartCursorsAreSetOnceAndOnlyWhereNoCursorIsStored)
{
    const QString chat = QStringLiteral("c1");
    const QString t1 = QStringLiteral("t1");
    const QString t2 = QStringLiteral("t2");
    // Gives t1 a cursor of its own before any start is set, so that saveCursor has one key to
    // leave alone.
    runTask(m_topics.mergeMax(chat, cursors({{t1, 30}})));

    // The result mixes both preferences: 30 for t1 comes from the cursors, and the three values of
    // 20 come from the starts just set.
    EXPECT_EQ(runTask(m_topics.saveCursor(chat, {t1, t2}, 20)),
              cursors({{kMainTopicKey, 20}, {kAllTopicsKey, 20}, {t1, 30}, {t2, 20}}));
    EXPECT_EQ(m_topics.loadStarts().value(chat),
              cursors({{kMainTopicKey, 20}, {kAllTopicsKey, 20}, {t2, 20}}))
        << "t1 has a stored cursor and gets no start";

    // A later start never overwrites: the chat keeps where reading first began.
    EXPECT_EQ(runTask(m_topics.saveCursor(chat, {t2}, 25)),
              cursors({{kMainTopicKey, 20}, {kAllTopicsKey, 20}, {t1, 30}, {t2, 20}}));
    // Computed anew from the two preferences, this must agree with what saveCursor returned.
    EXPECT_EQ(m_topics.topicCursorOf(chat),
              cursors({{kMainTopicKey, 20}, {kAllTopicsKey, 20}, {t1, 30}, {t2, 20}}));

    runTask(m_topics.clearAll());
    EXPECT_TRUE(m_topics.loadAll().isEmpty());
    EXPECT_TRUE(m_topics.loadStarts().isEmpty());
}

TEST_F(CursorStoresTest, TopicCursorsOnlyRiseWhateverTheChangeDoes)
{
    const QString chat = QStringLiteral("c1");
    const QString t1 = QStringLiteral("t1");
    runTask(m_topics.mergeMax(chat, cursors({{kMainTopicKey, 10}, {t1, 5}})));

    // The two keys go different ways in one merge: 8 is below 10 and is refused, while 6 is above
    // 5 and is taken.
    EXPECT_EQ(runTask(m_topics.mergeMax(chat, cursors({{kMainTopicKey, 8}, {t1, 6}}))),
              cursors({{kMainTopicKey, 10}, {t1, 6}}));

    // Tries all three kinds of edit. Lowering the main topic to 1 is undone back to 10, the
    // dropped t1 comes back at 6, and the new all-topics key stays at 3 because there was no
    // earlier cursor to hold against it.
    TopicCursorStore::Change lowerAndDrop = [&t1](CursorMap &current) {
        current.insert(kMainTopicKey, 1);
        current.remove(t1);
        current.insert(kAllTopicsKey, 3);
    };
    EXPECT_EQ(runTask(m_topics.update(chat, lowerAndDrop)),
              cursors({{kMainTopicKey, 10}, {kAllTopicsKey, 3}, {t1, 6}}));
    // No start cursors are set in this test, so the stored cursors equal the effective ones
    // returned above.
    EXPECT_EQ(m_topics.loadAll().value(chat),
              cursors({{kMainTopicKey, 10}, {kAllTopicsKey, 3}, {t1, 6}}));
}

TEST_F(CursorStoresTest, UpdatesIssuedTogetherAllTakeEffect)
{
    runTask(updateTogether(m_reads, m_topics));
    // If both updates had read the map before either wrote it, the later write would have dropped
    // the other chat.
    EXPECT_EQ(m_reads.load(), cursors({{QStringLiteral("c1"), 5}, {QStringLiteral("c2"), 7}}));
    // Both merges touch the same chat, so this also shows that topics within one chat are not
    // lost.
    EXPECT_EQ(m_topics.topicCursorOf(QStringLiteral("c1")),
              cursors({{kMainTopicKey, 3}, {QStringLiteral("t1"), 4}}));
}

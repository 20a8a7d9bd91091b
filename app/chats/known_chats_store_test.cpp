/*
 * Runs the store on a preferences file in a temporary folder with a clock the tests set by hand.
 * The cases cover reading damaged values, the order and closing times a merge gives, changes that
 * overlap, and what happens to an unreadable value.
 */
#include "app/chats/known_chats_store.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

ChatRecord chat(const char *id, const char *title = "t")
{
    ChatRecord record;
    record.id = QString::fromLatin1(id);
    record.title = QString::fromUtf8(title);
    return record;
}

QStringList idsOf(const QList<ChatRecord> &chats)
{
    QStringList ids;
    for (const ChatRecord &each : chats)
        ids.append(each.id);
    return ids;
}

// The clock reads m_now at each call, so a test moves time forward by assigning to it. The folders
// must be declared before the preferences, which take their path from them.
class KnownChatsStoreTest : public ::testing::Test
{
protected:
    QDateTime m_now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    kiveta::testing::TempAppFolders m_folders;
    Preferences m_preferences{QDir(m_folders.supportFolder()).filePath(QStringLiteral("p.json"))};
    KnownChatsStore m_store{QStringLiteral("u1"), m_preferences, [this] { return m_now; }};
};

} // namespace

TEST_F(KnownChatsStoreTest, ABadEntryIsSkippedWhileAnUnreadableValueReadsAsEmpty)
{
    struct Case
    {
        const char *name;
        const char *stored;
        QStringList expected;
    };
    // In the first case b has no title, 7 is not an object and c has text where hiddenUpTo needs a
    // number; a and d around them must survive. The other two cases fail as a whole and give no
    // chats.
    const Case cases[] = {
        {"entries that do not read are skipped",
         R"([{"id":"a","title":"A"},{"id":"b"},7,{"id":"c","title":"C","hiddenUpTo":"x"},
            {"id":"d","title":"D"}])",
         {QStringLiteral("a"), QStringLiteral("d")}},
        {"not a list", R"({"id":"a","title":"A"})", {}},
        {"not JSON", "[{", {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        runTask(m_preferences.setString(m_store.key(), QString::fromUtf8(each.stored)));
        EXPECT_EQ(idsOf(m_store.load()), each.expected);
    }
    // A number in place of the text takes another path: the failure comes from the preference
    // read, before any JSON is parsed.
    runTask(m_preferences.setInt(m_store.key(), 5));
    EXPECT_TRUE(m_store.load().isEmpty());
}

TEST_F(KnownChatsStoreTest, MergeListsTheServersChatsFirstAndClosesTheOthersOnce)
{
    ChatRecord hidden = chat("b");
    hidden.hiddenUpTo = 4;
    runTask(m_store.save({chat("a"), hidden, chat("c")}));

    const QDateTime firstMerge = m_now;
    ChatRecord freshB = chat("b", "Б");
    // The server lists d and b, so these come first in that order; a and c follow in their stored
    // order and are closed.
    const QList<ChatRecord> merged = runTask(m_store.merge({chat("d"), freshB}));
    EXPECT_EQ(idsOf(merged), (QStringList{"d", "b", "a", "c"}));
    EXPECT_EQ(merged[1].title, QStringLiteral("Б"));
    EXPECT_EQ(merged[1].hiddenUpTo, 4) << "hiding outlives a refresh";
    EXPECT_EQ(merged[2].closedAt, firstMerge);
    EXPECT_EQ(m_store.load(), merged);
    EXPECT_EQ(m_store.syncedAt(), firstMerge);

    // An hour later, a closing time set by this merge can be told from one kept from the first.
    m_now = m_now.addSecs(3600);
    // The stored order is now d, b, a, c. Taking out the listed a and d leaves b, open until now,
    // and c, already closed.
    const QList<ChatRecord> again = runTask(m_store.merge({chat("a"), chat("d")}));
    EXPECT_EQ(idsOf(again), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(again[0].closedAt, std::nullopt) << "listed again: open";
    EXPECT_EQ(again[2].closedAt, m_now) << "b is closed by this merge";
    EXPECT_EQ(again[3].closedAt, firstMerge) << "c keeps the time it was closed";
    EXPECT_EQ(again[2].hiddenUpTo, 4);
}

TEST_F(KnownChatsStoreTest, OverlappingMergesAndHidesAllTakeEffect)
{
    runTask(m_store.save({chat("a"), chat("b")}));
    auto hide = [this](QString id, qint64 upTo) {
        KnownChatsStore::Edit edit = [id, upTo](QList<ChatRecord> &chats) {
            for (ChatRecord &each : chats) {
                if (each.id == id)
                    each.hiddenUpTo = upTo;
            }
            return true;
        };
        return m_store.change(std::move(edit));
    };
    // All three are started before any is awaited, so they overlap. The second hide finds c only
    // if it runs after the merge that adds it, and the first one lasts only if the merge reads the
    // list after that hide was written.
    auto first = hide(QStringLiteral("a"), 3);
    auto merge = m_store.merge({chat("a"), chat("b"), chat("c")});
    auto second = hide(QStringLiteral("c"), 8);
    runTask(std::move(first));
    runTask(std::move(merge));
    const QList<ChatRecord> last = runTask(std::move(second));
    EXPECT_EQ(idsOf(last), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(last[0].hiddenUpTo, 3);
    EXPECT_EQ(last[2].hiddenUpTo, 8);
    // Waits for pending writes, so that the second Preferences object finds the final list in the
    // file.
    runTask(m_preferences.drained());
    Preferences reloaded(m_preferences.path());
    EXPECT_EQ(KnownChatsStore(QStringLiteral("u1"), reloaded).load(), last);
    // The account id is part of the key, so another account on the same file sees none of these
    // chats.
    EXPECT_TRUE(KnownChatsStore(QStringLiteral("u2"), reloaded).load().isEmpty());
}

TEST_F(KnownChatsStoreTest, AnEditNeverReplacesAnUnreadableValueButAMergeRewritesIt)
{
    runTask(m_preferences.setString(m_store.key(), QStringLiteral("[{broken")));
    KnownChatsStore::Edit add = [](QList<ChatRecord> &chats) {
        chats.append(chat("x"));
        return true;
    };
    // The edit returns true and would be written on a readable list; here the broken text has to
    // stay as it was.
    runTask(m_store.change(std::move(add)));
    EXPECT_EQ(m_preferences.getString(m_store.key()), QStringLiteral("[{broken"));

    // A merge brings a full list from the server, so it does not check the unreadable flag and
    // replaces the value.
    runTask(m_store.merge({chat("a")}));
    EXPECT_EQ(idsOf(m_store.load()), QStringList{QStringLiteral("a")});
    runTask(m_store.clearAll());
    // nullopt shows that the preference is gone, not merely set to an empty list.
    EXPECT_EQ(m_preferences.getString(m_store.key()), std::nullopt);
    EXPECT_EQ(m_store.syncedAt(), std::nullopt);
}

/*
 * Tests the contact names from plain JSON reading and merging up to the sealed store and the
 * controller. The store tests build their stores on the same preferences and secure storage, so
 * separate instances see each other's writes, and they look into the preference directly to tell
 * what was really written. The controller test uses a hand-set clock and counts the changed
 * signals.
 */
#include "app/chats/contacts/contact_names_controller.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/local_record_key.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using kiveta::testing::runTask;
using Json = nlohmann::ordered_json;

ContactNames namesFrom(const char *json)
{
    return ContactNames::fromJson(Json::parse(json));
}

TEST(ContactNames, JsonReadingSkipsOnlyTheEntriesItCannotTake)
{
    const ContactNames names = namesFrom(R"({
        "a": {"n": "Аня", "t": 5.9},
        "b": {"t": 7},
        "c": {"n": null, "t": 8},
        "d": {"n": 3, "t": 9},
        "e": {"n": "без времени"},
        "f": {"n": "Федя", "t": "10"},
        "g": "не объект"})");
    // "d" has a number for a name, "e" no time, "f" a text as its time and "g" is no object; "b"
    // stays because a missing "n" counts as null.
    EXPECT_EQ(names.entries().keys(), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    // The time 5.9 is cut to 5.
    EXPECT_EQ(names.entries().value(u"a"_s), (ContactName{u"Аня"_s, 5}));
    EXPECT_EQ(names.aliasOf(u"b"_s), std::nullopt);
    EXPECT_TRUE(namesFrom("[1, 2]").isEmpty());

    // Written back, every entry keeps its name (or null) and time.
    EXPECT_EQ(ContactNames::fromJson(names.toJson()), names);
    EXPECT_TRUE(names.toJson()["c"]["n"].is_null());
}

TEST(ContactNames, MergeTakesOnlyStrictlyNewerEntries)
{
    const ContactNames local = namesFrom(R"({
        "same-time": {"n": "мой", "t": 10},
        "older-here": {"n": "старое", "t": 10},
        "newer-here": {"n": "новое", "t": 30},
        "only-here": {"n": "здесь", "t": 1}})");
    const ContactNames incoming = namesFrom(R"({
        "same-time": {"n": "чужой", "t": 10},
        "older-here": {"n": null, "t": 20},
        "newer-here": {"n": "устарело", "t": 29},
        "only-there": {"n": "там", "t": 2}})");
    // Entry by entry: 10 against 10 keeps the local name, 10 against 20 takes the removal, 30
    // against 29 keeps the local name, and entries found on one side only are kept.
    const ContactNames merged = local.mergeNewest(incoming);
    EXPECT_EQ(merged.aliasOf(u"same-time"_s), u"мой"_s);
    // A newer removal replaces an older alias.
    EXPECT_EQ(merged.entries().value(u"older-here"_s), (ContactName{std::nullopt, 20}));
    EXPECT_EQ(merged.aliasOf(u"newer-here"_s), u"новое"_s);
    EXPECT_EQ(merged.aliasOf(u"only-here"_s), u"здесь"_s);
    EXPECT_EQ(merged.aliasOf(u"only-there"_s), u"там"_s);
}

class ContactNamesStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    ContactNamesStore store() { return ContactNamesStore(m_preferences, u"u1"_s, m_storage); }
    Json storedJson()
    {
        // Built from the same account, slot name and storage as the store's key, so it can open
        // what the store sealed.
        const LocalRecordKey key(SecureKeySlot(u"u1"_s, u"contact_names"_s, m_storage));
        const auto text = m_preferences.getString(u"contact_names_u1"_s);
        return text ? runTask(key.openJson(*text)) : Json();
    }

    // Declared before the preferences, whose file path is taken from it during construction.
    kiveta::testing::TempAppFolders m_folders;
    const SecureStorage m_storage = kiveta::testing::freshSecureStorage();
    Preferences m_preferences{QDir(m_folders.supportFolder()).filePath(u"p.json"_s)};
};

TEST_F(ContactNamesStoreTest, NamesAreSealedMergedAndRemovedWhenNoneAreLeft)
{
    const ContactNamesStore names = store();
    runTask(names.save(namesFrom(R"({"a": {"n": "Аня", "t": 5}})")));
    EXPECT_FALSE(m_preferences.getString(u"contact_names_u1"_s)->contains(u"Аня"_s));
    EXPECT_EQ(storedJson(), Json::parse(R"({"a": {"n": "Аня", "t": 5}})"));

    // Each entry is judged by its own time: "a" goes from 5 to 6, and "b" is added although its
    // time 1 is older than both.
    const ContactNames merged =
        runTask(names.mergeRemote(namesFrom(R"({"a": {"n": "Анна", "t": 6}, "b": {"n": "Боря", "t": 1}})")));
    EXPECT_EQ(merged.aliasOf(u"a"_s), u"Анна"_s);
    // A new store instance reads the result back, which shows that the merge was written and not
    // only returned.
    EXPECT_EQ(runTask(store().load()), merged);

    runTask(names.save(ContactNames()));
    EXPECT_EQ(m_preferences.getString(u"contact_names_u1"_s), std::nullopt);
    EXPECT_TRUE(runTask(names.load()).isEmpty());
}

TEST_F(ContactNamesStoreTest, AnUnreadableValueLoadsAsNoNamesAndIsNeverWrittenOver)
{
    runTask(m_preferences.setString(u"contact_names_u1"_s, u"не base64"_s));
    const ContactNamesStore names = store();
    EXPECT_TRUE(runTask(names.load()).isEmpty());
    EXPECT_EQ(runTask(names.read()), std::nullopt);
    EXPECT_THROW(runTask(names.mergeRemote(namesFrom(R"({"a": {"n": "Аня", "t": 5}})"))),
                 StoredValueUnreadable);
    EXPECT_THROW(runTask(names.save(namesFrom(R"({"a": {"n": "Аня", "t": 5}})"))),
                 StoredValueUnreadable);
    // The two reads and the two refused changes have left the text as it was.
    EXPECT_EQ(m_preferences.getString(u"contact_names_u1"_s), u"не base64"_s);
}

QCoro::Task<void> setTwoAliasesAtOnce(ContactNamesController &first, ContactNamesController &second)
{
    // Two holders of the store: each change must see the other's.
    auto a = first.setAlias(u"a"_s, u"  Аня  "_s);
    // Started before the first is awaited, so both changes are under way together.
    auto b = second.setAlias(u"b"_s, u"Боря"_s);
    co_await std::move(a);
    co_await std::move(b);
}

TEST_F(ContactNamesStoreTest, ControllerStampsAliasesAndTellsListenersOfRealChangesOnly)
{
    qint64 now = 100;
    ContactNamesController controller(store(), [&now] { return now; });
    ContactNamesController other(store(), [&now] { return now; });
    QSignalSpy changed(&controller, &ContactNamesController::changed);

    runTask(setTwoAliasesAtOnce(controller, other));
    // If the second change started from its controller's own names, which lack "a", writing them
    // would drop that alias.
    EXPECT_EQ(runTask(store().load()).entries().keys(), QStringList({u"a"_s, u"b"_s}));
    EXPECT_EQ(controller.aliasOf(u"a"_s), u"Аня"_s);
    // This controller got the result of its own change, without "b"; the reload below brings that
    // in and gives the second signal.
    EXPECT_EQ(changed.count(), 1);

    runTask(controller.reload());
    EXPECT_EQ(controller.aliasOf(u"b"_s), u"Боря"_s);
    EXPECT_EQ(changed.count(), 2);
    runTask(controller.reload());
    EXPECT_EQ(changed.count(), 2);

    // An empty name records the removal with its time, so it wins over the older alias elsewhere.
    now = 200;
    // A single space is trimmed to nothing, which makes this a removal stamped 200.
    runTask(controller.setAlias(u"a"_s, u" "_s));
    EXPECT_EQ(controller.names().entries().value(u"a"_s), (ContactName{std::nullopt, 200}));
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
} // namespace kiveta

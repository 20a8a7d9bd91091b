// The layout base on a real preferences file and secure storage: what is saved reads back
// without drafts and with its aliases, and every form that cannot be trusted reads as no base.

#include "app/chats/layout/layout_base_store.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

using Json = nlohmann::ordered_json;

// The keys are spelled out instead of asked from the store, so a changed prefix fails the tests:
// records already on a device would no longer be found under it.
const QString kAccount = QStringLiteral("u1");
const QString kKey = QStringLiteral("layout_base_v2_u1");
const QString kOlderKey = QStringLiteral("layout_base_u1");

// Carries a draft and a collapsed island, the two things a saved base must lose.
ChatLayout sampleLayout()
{
    ChatLayout layout = ChatLayout::fromJson(Json::parse(R"({
        "islands": {"islands": [{"id": "i1", "title": "Работа", "emoji": "💼"}],
                    "chats": {"c1": "i1"}},
        "pinned": ["c1"], "muted": ["c2"],
        "drafts": {"c1": {"text": "черновик"}},
        "hidden": {"c3": 12}})"));
    layout.islands.islands[0].collapsed = true;
    return layout;
}

// Gives each test its own folder, preferences and secure storage, with a store for the account on
// top of them, so tests can plant records behind the store's back.
class LayoutBaseStoreTest : public ::testing::Test
{
protected:
    LayoutBaseStoreTest() { startNativeCoreOnce(); }

    QString path() const
    {
        return QDir(folders.root()).filePath(QStringLiteral("preferences.json"));
    }

    // Seals a record as the store does, with its own local record key.
    void putSealed(const Json &json)
    {
        // Account, slot name and storage have to match the store's own, or the store could not
        // open the record and a test of its content would pass for the wrong reason.
        const LocalRecordKey key(SecureKeySlot(kAccount, QStringLiteral("layout_base"), storage));
        runTask(preferences.setString(kKey, runTask(key.sealJson(json))));
    }

    // The order of these members matters: path() reads folders while preferences is being built,
    // and store takes both storage and preferences.
    TempAppFolders folders;
    Preferences preferences{path()};
    SecureStorage storage = freshSecureStorage();
    LayoutBaseStore store{kAccount, storage, preferences};
};

} // namespace

TEST_F(LayoutBaseStoreTest, ASavedBaseReadsBackWithoutDraftsOrCollapsedFlags)
{
    // Planted to show that saving alone removes it, before load has run.
    runTask(preferences.setString(kOlderKey, QStringLiteral("older")));
    IslandAliases aliases;
    aliases.insert(QStringLiteral("r1"), QStringLiteral("i1"));
    runTask(store.save(LayoutBase{7, sampleLayout(), aliases}));
    EXPECT_FALSE(preferences.getString(kOlderKey).has_value());

    const StoredLayoutBase stored = runTask(store.load());
    ASSERT_TRUE(stored.base.has_value());
    EXPECT_EQ(stored.base->version, 7);
    // What the base must equal: the sample without its draft and with the collapsed flag reset.
    ChatLayout expected = sampleLayout().withoutDrafts();
    expected.islands.islands[0].collapsed = false;
    EXPECT_EQ(stored.base->layout, expected);
    EXPECT_EQ(stored.base->aliases, aliases);

    // The second save has no aliases, so it shows that the record is replaced as a whole and r1
    // does not linger from the first.
    runTask(store.save(LayoutBase{8, sampleLayout(), {}}));
    const StoredLayoutBase next = runTask(store.load());
    ASSERT_TRUE(next.base.has_value());
    EXPECT_EQ(next.base->version, 8);
    EXPECT_TRUE(next.base->aliases.isEmpty());
}

TEST_F(LayoutBaseStoreTest, FormsThatCannotBeTrustedReadAsNoBase)
{
    // A valid layout, so that in the cases using it only the version can be the reason for having
    // no base.
    const std::string blob = encodeLayoutBlob(sampleLayout()).toBase64().toStdString();
    struct Case
    {
        const char *name;
        std::function<void()> store;
    };
    // The cases go deeper step by step: no record, only the older preference, records that open
    // but hold a bad version or layout, and at last one that does not open.
    const Case cases[] = {
        {"nothing stored", [] {}},
        {"only the older form",
         [&] { runTask(preferences.setString(kOlderKey, QStringLiteral("older"))); }},
        {"a version given as text",
         [&] {
             putSealed(Json{{"v", "7"}, {"l", blob}});
         }},
        {"no version",
         [&] {
             putSealed(Json{{"l", blob}});
         }},
        {"a layout that is not a blob",
         [&] {
             // Valid base64 of valid JSON, but without the format byte, so decodeLayoutBlob turns
             // it down.
             putSealed(Json{{"v", 7}, {"l", QByteArray("{}").toBase64().toStdString()}});
         }},
        {"a layout that is not base64",
         [&] {
             // The asterisks are outside the base64 alphabet, so this fails one step earlier than
             // the case before.
             putSealed(Json{{"v", 7}, {"l", "*not base64*"}});
         }},
        {"a record not sealed with the key",
         [&] { runTask(preferences.setString(kKey, QStringLiteral("bm90IHNlYWxlZA=="))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so each case meets only its own record.
        runTask(preferences.remove(kKey));
        c.store();
        const StoredLayoutBase stored = runTask(store.load());
        EXPECT_FALSE(stored.base.has_value());
        // The key can be read in all of these cases, so none may look like a locked storage, which
        // would hold back merging.
        EXPECT_FALSE(stored.keyUnavailable);
        // Loading removes the older preference even when it finds no base; the case that plants it
        // is the one that proves this.
        EXPECT_FALSE(preferences.getString(kOlderKey).has_value());
    }
}

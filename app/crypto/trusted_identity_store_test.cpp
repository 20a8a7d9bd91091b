// Adopting the identities the account's other devices accepted, the layout form of the pins, and
// a stored value that cannot be read surviving every change.

#include "app/core/app_exceptions.h"
#include "app/crypto/trusted_identity_store.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using Json = nlohmann::ordered_json;

namespace {

// The helpers work on the raw preference text and bypass the class under test, so a test can plant
// broken values and see exactly what is left afterwards.
class TrustedIdentityStoreTest : public ::testing::Test
{
protected:
    void store(const char *json)
    {
        runTask(m_preferences.setString(m_key, QString::fromUtf8(json)));
    }
    Json stored() { return Json::parse(m_preferences.getString(m_key)->toStdString()); }

    // Declaration order matters: members are built from top to bottom, so the folder exists before
    // the preferences are placed in it and is torn down after them.
    kiveta::testing::TempAppFolders m_folders;
    Preferences m_preferences{QDir(m_folders.root()).filePath(QStringLiteral("prefs.json"))};
    // Must equal the key the store builds from its prefix and the account id, or the helpers would
    // look at a different preference.
    const QString m_key = QStringLiteral("identity_seen_me");
    TrustedIdentityStore m_store{m_preferences, QStringLiteral("me")};
};

TEST_F(TrustedIdentityStoreTest, MergeAdoptsNewPeopleAndNewerDevicesOfTheSameKeyOnly)
{
    store(R"({
        "anna": {"identity": "QQ==", "generation": 3, "devices": {
            "d1": {"generation": 2, "key": "aGVyZQ=="},
            "d2": {"generation": 3, "key": "bG9jYWw="}}},
        "boris": {"identity": "Qg==", "generation": 1, "devices": {}}})");
    // For anna, d1 ties at generation 2 and keeps the local key, d2 rises from 3 to 4 and is
    // replaced, and d3 is new. The entry for boris brings another key and changes nothing despite
    // generation 9, carol is new, and the last three carry no usable key.
    runTask(m_store.mergeRemote(Json::parse(R"({
        "anna": {"identity": "QQ==", "generation": 2, "devices": {
            "d1": {"generation": 2, "key": "dGhlcmU="},
            "d2": {"generation": 4, "key": "bmV3ZXI="},
            "d3": {"generation": 1, "key": "bmV3"}}},
        "boris": {"identity": "T1RIRVI=", "generation": 9, "devices": {}},
        "carol": {"identity": "Qw==", "devices": {"c1": {"generation": 1, "key": "Yw=="}}},
        "dima": {"identity": "", "generation": 1},
        "egor": {"generation": 1},
        "fedya": 5})")));

    EXPECT_EQ(stored(), Json::parse(R"({
        "anna": {"identity": "QQ==", "generation": 3, "devices": {
            "d1": {"generation": 2, "key": "aGVyZQ=="},
            "d2": {"generation": 4, "key": "bmV3ZXI="},
            "d3": {"generation": 1, "key": "bmV3"}}},
        "boris": {"identity": "Qg==", "generation": 1, "devices": {}},
        "carol": {"identity": "Qw==", "generation": 0, "devices": {
            "c1": {"generation": 1, "key": "Yw=="}}}})"));
    // The layout form is the stored one, keys in the order identity, generation, devices.
    EXPECT_EQ(m_store.layoutJson()->dump(), stored().dump());
    EXPECT_EQ((*m_store.layoutJson())["carol"].begin().key(), "identity");
}

TEST_F(TrustedIdentityStoreTest, AnUnreadableSyncedGenerationFailsTheMergeAndChangesNothing)
{
    store(R"({"anna": {"identity": "QQ==", "generation": 3, "devices": {}}})");
    const Json before = stored();
    // The generation is a text that looks like a number, so the merge throws although boris is new
    // and the identity itself can be read.
    EXPECT_THROW(runTask(m_store.mergeRemote(Json::parse(
                     R"({"boris": {"identity": "Qg==", "generation": "1"}})"))),
                 FormatException);
    EXPECT_EQ(stored(), before);
}

TEST_F(TrustedIdentityStoreTest, AStoredValueThatCannotBeReadIsNeverWrittenOver)
{
    // The first value is valid JSON with a non-text identity, the second is no JSON at all, so
    // parsing and interpreting are both made to fail.
    for (const char *unreadable : {R"({"anna": {"identity": 5}})", "{not json"}) {
        store(unreadable);
        EXPECT_TRUE(m_store.loadTrustedIdentities().isEmpty());
        EXPECT_FALSE(m_store.layoutJson());
        // Here remember gives up silently, where mergeRemote below throws; neither may touch the
        // text.
        runTask(m_store.remember(QStringLiteral("boris"), QStringLiteral("d1"),
                                 QByteArray("key"), 1, QByteArray("identity")));
        EXPECT_THROW(runTask(m_store.mergeRemote(
                         Json::parse(R"({"boris": {"identity": "Qg==", "generation": 1}})"))),
                     StoredValueUnreadable);
        EXPECT_EQ(m_preferences.getString(m_key), QString::fromUtf8(unreadable));
    }
}

} // namespace

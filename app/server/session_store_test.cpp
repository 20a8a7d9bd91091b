/*
 * Drives SessionStore over a secure storage and a preferences file in a temporary folder, with
 * runTask carrying each coroutine to its end. The fixture gives every test the same storage,
 * preferences and sample session, but each test constructs its own stores, so a second store over
 * the same storage plays the part of a restart. The checks compare what the store answers with the
 * raw entries underneath it.
 */
#include "app/server/session_store.h"

#include "app/core/preferences.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class SessionStoreTest : public ::testing::Test
{
protected:
    SessionStoreTest()
        : storage(kiveta::testing::freshSecureStorage())
    {
    }
    // The members are still alive in the destructor body, so the storage can be used here to drop
    // the entry a test left.
    ~SessionStoreTest() override { runTask(storage.remove(SessionStore::kEntry)); }

    kiveta::testing::TempAppFolders folders;
    // Must stay declared after folders: members are initialised in declaration order, and this
    // path is taken from folders.root().
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    SecureStorage storage;
    const Session session{QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("u1"),
                          QByteArray(32, '\x07'), std::nullopt};
};

} // namespace

TEST_F(SessionStoreTest, SessionSurvivesARestartThroughSecureStorage)
{
    {
        SessionStore store(storage, preferences);
        runTask(store.open());
        EXPECT_FALSE(store.current());
        runTask(store.replaceSession(session));
        // Pins the exact count after one open() and one replaceSession(), so an extra or a lost
        // step fails here.
        EXPECT_EQ(store.generation(), 2);
    }
    // The first store ended with its scope, so this one can know the session only from the
    // storage.
    SessionStore reopened(storage, preferences);
    runTask(reopened.open());
    ASSERT_TRUE(reopened.current());
    EXPECT_EQ(*reopened.current(), session);
    EXPECT_EQ(reopened.current()->text(), QStringLiteral("Session(userId: u1)"));
}

TEST_F(SessionStoreTest, AnUnreadableSessionIsKeptAsideAndReportedOnce)
{
    // Three kinds of unreadable text: an object without userId and proofKey, one whose proofKey is
    // a number, and text that is no JSON.
    for (const QString &stored : {QStringLiteral(R"({"accessToken":"a","refreshToken":"r"})"),
                                  QStringLiteral(R"({"accessToken":"a","refreshToken":"r","userId":"u","proofKey":5})"),
                                  QStringLiteral("not json")}) {
        runTask(storage.write(SessionStore::kEntry, stored));
        SessionStore store(storage, preferences);
        runTask(store.open());
        EXPECT_FALSE(store.current()) << stored.toStdString();
        EXPECT_TRUE(store.openError()) << "the gate tells the user once";
        // The text has moved unchanged to the other entry, which is why the second open() below
        // finds nothing to report.
        EXPECT_EQ(runTask(storage.read(SessionStore::kEntry)), std::nullopt);
        EXPECT_EQ(runTask(storage.read(SessionStore::kUnreadableEntry)), stored) << "nothing is lost";
        runTask(store.open());
        EXPECT_FALSE(store.openError()) << "a retry goes on signed out";
    }
    // The fixture's destructor removes kEntry only, so the copy set aside needs its own removal.
    runTask(storage.remove(SessionStore::kUnreadableEntry));
}

TEST_F(SessionStoreTest, GenerationGuardsAndChainedOperations)
{
    SessionStore store(storage, preferences);
    runTask(store.open());
    runTask(store.replaceSession(session));
    const qint64 stamped = store.generation();
    Session refreshed = session;
    refreshed.accessToken = QStringLiteral("access2");
    EXPECT_TRUE(runTask(store.writeIfCurrent(stamped, refreshed)));
    EXPECT_EQ(store.generation(), stamped);

    // QCoro tasks start when called, so both operations are under way before either is waited for.
    // Their effects on the storage must still follow the order of the calls.
    auto pendingWrite = store.replaceSession(session);
    auto clearing = store.clear();
    runTask(std::move(pendingWrite));
    runTask(std::move(clearing));
    EXPECT_EQ(runTask(storage.read(SessionStore::kEntry)), std::nullopt) << "the delete ran after the write";
    // The stamp is older than the replacement and the clear, so this late write is refused and
    // cannot bring the session back.
    EXPECT_FALSE(runTask(store.writeIfCurrent(stamped, refreshed)));
    EXPECT_FALSE(store.current());
}

TEST_F(SessionStoreTest, SessionEndReason)
{
    SessionStore store(storage, preferences);
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::none);
    runTask(store.replaceSession(session));
    runTask(store.expire());
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::expired);
    EXPECT_FALSE(store.current());
    // A stored name that is not recognised reads as none instead of failing.
    runTask(preferences.setString(QStringLiteral("session_end_reason"), QStringLiteral("weird")));
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::none);
    runTask(store.clearSessionEndReason());
    EXPECT_EQ(preferences.getString(QStringLiteral("session_end_reason")), std::nullopt);
}

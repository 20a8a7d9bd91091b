// Opening an account's MLS state: first start, reopening, a lost or wrong key, the seed, and a
// second running copy.

#include "app/bridge/native_core_test_support.h"
#include "app/core/file_lock_map.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/mls_state_store.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// GoogleTest builds a new fixture for each test, so folders and secure storage start out fresh.
// Within one test they are shared, so a later store for the same account finds the file and key an
// earlier one left.
class MlsStateStoreTest : public ::testing::Test
{
protected:
    MlsStateStoreTest() { kiveta::testing::startNativeCoreOnce(); }

    static QString newAccountId()
    {
        // The slash cannot stand in a file name, so each id also exercises its replacement by an
        // underscore, as in "mls_state_user_" below.
        return QStringLiteral("user/") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    kiveta::testing::TempAppFolders folders;
    SecureStorage storage = kiveta::testing::freshSecureStorage();
};

} // namespace

TEST_F(MlsStateStoreTest, FirstOpenCreatesThenReopensUntilTheKeyIsLost)
{
    const QString accountId = newAccountId();
    QByteArray firstKey;
    QString path;
    {
        MlsStateStore store(accountId, storage);
        path = store.stateFile();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("mls_state_user_")));
        MlsClient client = runTask(store.open());
        EXPECT_TRUE(store.created());
        firstKey = runTask(client.signaturePublicKey());
        // Gives the state one group, so the reopened state can be told from a new, empty one.
        runTask(client.createGroup());
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    {
        MlsStateStore store(accountId, storage);
        MlsClient client = runTask(store.open());
        EXPECT_FALSE(store.created());
        EXPECT_EQ(runTask(client.signaturePublicKey()), firstKey);
        EXPECT_EQ(runTask(client.groupIds()).size(), 1);
    }

    SecureKeySlot slot(accountId, QStringLiteral("mls_state"), storage);
    const QByteArray key = *runTask(slot.read());
    QByteArray wrongKey = key;
    // XOR with a nonzero value always changes the byte while the length stays 32, so the slot
    // still accepts the key and the failure comes from opening the file.
    wrongKey[0] = char(wrongKey[0] ^ 0x55);
    runTask(slot.write(wrongKey));
    try {
        runTask(MlsStateStore(accountId, storage).open());
        ADD_FAILURE() << "a wrong key opened the state";
    } catch (const MlsStateUnreadable &error) {
        EXPECT_EQ(error.path, path);
        EXPECT_FALSE(error.failure.isEmpty());
    }

    // With the file present and its key gone, open must fail rather than make a new key, and must
    // leave the file in place.
    runTask(slot.remove());
    try {
        runTask(MlsStateStore(accountId, storage).open());
        ADD_FAILURE() << "a state without its key was opened";
    } catch (const MlsStateUnrecoverable &error) {
        EXPECT_EQ(error.path, path);
    }
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(MlsStateStoreTest, SeedOfAnotherLengthIsReplacedAndGarbageRefused)
{
    const QString accountId = newAccountId();
    const QString entry =
        QStringLiteral("device_identity_v1_") + QString(accountId).replace('/', '_');
    // This is valid base64, but of 32 bytes where a seed has 16, so the entry is replaced instead
    // of refused.
    runTask(storage.write(entry, QString::fromLatin1(QByteArray(32, '\x07').toBase64())));
    MlsStateStore store(accountId, storage);
    const QByteArray seed = runTask(store.loadIdentitySeed());
    EXPECT_EQ(seed.size(), MlsStateStore::kSeedBytes);
    EXPECT_EQ(runTask(storage.read(entry)), QString::fromLatin1(seed.toBase64()));
    // A second load returns the seed stored by the first; a new one each time would change the
    // device's identity.
    EXPECT_EQ(runTask(store.loadIdentitySeed()), seed);

    // Text that does not decode raises an error and is not silently replaced, unlike a seed of
    // another length.
    runTask(storage.write(entry, QStringLiteral("not base64 !")));
    EXPECT_THROW(runTask(store.loadIdentitySeed()), FormatException);
}

TEST_F(MlsStateStoreTest, ASecondRunningCopyIsKeptAway)
{
    const QString accountId = newAccountId();
    MlsStateStore store(accountId, storage);
    QProcess other;
    // flock runs the shell only once it has the lock, so the first output proves the lock is held,
    // and the sleep keeps it held. The call to stateFile() also creates the folder in which flock
    // makes the lock file.
    other.start(QStringLiteral("flock"),
                {store.stateFile() + QStringLiteral(".lock"), QStringLiteral("sh"),
                 QStringLiteral("-c"), QStringLiteral("echo locked; sleep 30")});
    ASSERT_TRUE(other.waitForReadyRead(10'000));
    EXPECT_THROW(runTask(store.open()), AppAlreadyOpen);
    // The refused open must not have created a key on its way.
    EXPECT_FALSE(runTask(SecureKeySlot(accountId, QStringLiteral("mls_state"), storage).read()));
    other.kill();
    other.waitForFinished();
}

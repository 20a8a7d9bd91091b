// The archive key envelope against the local backend and the real native core.

#include "app/messaging/archive/archive_key_envelope.h"

#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/core/preferences.h"
#include "app/crypto/secure_key_slot.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Id128 prints the UUID as 32 hex digits without dashes. The first 12 come before the version
// digit, so they are all random and keep accounts and storage services of different runs apart.
QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// One device of an account: folders, secure storage, session and the envelope flows.
struct Device
{
    // The members are built in declaration order, and later ones hold references to earlier ones,
    // so reordering the fields would hand out objects not yet constructed. The lambda captures
    // this, which is why a Device must stay at one address. Through it, signing in on auth runs
    // the envelope flow of the same device.
    explicit Device(const QUrl &base)
        : service(uniqueName(QStringLiteral("kiveta-test-")))
        , preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")))
        , store(SecureStorage(service), preferences)
        , client(store, base)
        , authApi(client)
        , keys(nativeCoreKeys())
        , envelope(client, authApi, store, preferences, keys, slotsIn(service))
        , auth(authApi, store, preferences, keys,
               [this](PasswordKeys derived) { return envelope.openArchiveKeyEnvelope(std::move(derived)); })
    {
    }

    // Writes the same two slot names as archiveKeySlots(), but in this device's own storage
    // service, so devices of one account cannot see each other's keys. The coroutine reads service
    // from the lambda object after suspending, so the function object that holds it must outlive
    // the call.
    static StoreArchiveKeys slotsIn(QString service)
    {
        return [service](QString account, QByteArray archiveKey, QByteArray identityKey) -> QCoro::Task<void> {
            co_await SecureKeySlot(account, QStringLiteral("archive_master"), SecureStorage(service)).write(archiveKey);
            co_await SecureKeySlot(account, QStringLiteral("account_identity"), SecureStorage(service)).write(identityKey);
        };
    }

    // Needs a signed-in device, because the account id is taken from the current session without a
    // check. An absent key comes back as nullopt.
    std::optional<QByteArray> slot(const QString &name)
    {
        return runTask(SecureKeySlot(store.current()->userId, name, SecureStorage(service)).read());
    }

    kiveta::testing::TempAppFolders folders;
    QString service;
    Preferences preferences;
    SessionStore store;
    ApiClient client;
    AuthApi authApi;
    NativeKeys keys;
    ArchiveKeyEnvelope envelope;
    AccountAuth auth;
};

// GoogleTest builds a new fixture object for each test, so every test has its own e-mail address
// and starts without an account.
class ArchiveKeyEnvelopeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { kiveta::testing::startNativeCoreOnce(); }

    // On the heap, so the pointer can be passed around while the addresses captured inside the
    // device stay valid.
    std::unique_ptr<Device> device() { return std::make_unique<Device>(backend.baseUrl()); }

    StoredEnvelope serverEnvelope(Device &on) { return runTask(EnvelopeApi(on.client).get()); }

    // Puts another envelope in place of the stored one, as an older or foreign device would.
    void replaceEnvelope(Device &on, const QString &withPassword, const QByteArray &envelope)
    {
        const KdfParams params = runTask(on.authApi.fetchKdfParams(email));
        const PasswordKeys keys = runTask(derivePasswordKeys(on.keys, withPassword, params));
        // A well-formed public key unrelated to the envelope's contents, there to fill the field;
        // tests that replace the envelope do not compare it afterwards.
        const QByteArray somePublic = runTask(publicKeyOf(runTask(newSecretKey())));
        // The expected envelope is fetched immediately before, so the swap matches what the server
        // holds at that moment.
        runTask(EnvelopeApi(on.client).rewrap(QString::fromLatin1(envelope.toBase64()), *serverEnvelope(on).envelope,
                                              QString::fromLatin1(somePublic.toBase64()),
                                              QString::fromLatin1(keys.authKey.toBase64())));
    }

    // Registration also runs the envelope hook, so when this returns the tests can expect an
    // envelope on the server and both keys in the device's slots.
    void registerAccount(Device &on)
    {
        runTask(on.auth.registerAccount(QStringLiteral("Путник"), email, password, uniqueName(QStringLiteral("u")).toLower()));
    }

    kiveta::testing::BackendFixture backend;
    const QString email = uniqueName(QStringLiteral("trip.")).toLower() + QStringLiteral("@example.org");
    const QString password = QStringLiteral("долгая дорога 2026");
};

} // namespace

TEST_F(ArchiveKeyEnvelopeTest, TheFirstDeviceCreatesTheEnvelopeAndOthersOpenIt)
{
    auto first = device();
    registerAccount(*first);
    const StoredEnvelope stored = serverEnvelope(*first);
    ASSERT_TRUE(stored.envelope);
    ASSERT_TRUE(stored.identityPublicKey);
    const auto archiveKey = first->slot(QStringLiteral("archive_master"));
    const auto identityKey = first->slot(QStringLiteral("account_identity"));
    ASSERT_TRUE(archiveKey && identityKey);
    EXPECT_EQ(archiveKey->size(), 32);
    // Ties both sides together: the public key published on the server must belong to the secret
    // key in the local slot.
    EXPECT_EQ(runTask(publicKeyOf(*identityKey)).toBase64(), stored.identityPublicKey->toLatin1());

    auto second = device();
    runTask(second->auth.signIn(email, password));
    // The second device has its own folders and storage service, so equal keys can only have come
    // through the server's envelope.
    EXPECT_EQ(second->slot(QStringLiteral("archive_master")), archiveKey);
    EXPECT_EQ(second->slot(QStringLiteral("account_identity")), identityKey);
}

TEST_F(ArchiveKeyEnvelopeTest, AnEnvelopeWithoutIdentityKeyIsCompletedOnce)
{
    auto first = device();
    registerAccount(*first);
    const auto archiveKey = first->slot(QStringLiteral("archive_master"));
    // An envelope of an older kind: the archive key alone.
    const KdfParams params = runTask(first->authApi.fetchKdfParams(email));
    const PasswordKeys keys = runTask(derivePasswordKeys(first->keys, password, params));
    // An empty identity key gives an envelope that opens without one, which sends the next sign-in
    // down the completing branch of openOrCreate.
    const QByteArray older = runTask(sealKeyEnvelope(keys.envelopeKey, *archiveKey, QByteArray()));
    replaceEnvelope(*first, password, older);

    auto second = device();
    runTask(second->auth.signIn(email, password));
    const StoredEnvelope completed = serverEnvelope(*second);
    ASSERT_TRUE(completed.envelope);
    // Different text shows that the second device's sign-in replaced the older envelope.
    EXPECT_NE(completed.envelope->toLatin1(), older.toBase64());
    const auto identityKey = second->slot(QStringLiteral("account_identity"));
    ASSERT_TRUE(identityKey);
    EXPECT_EQ(second->slot(QStringLiteral("archive_master")), archiveKey);

    auto third = device();
    runTask(third->auth.signIn(email, password));
    // Had the third device completed the envelope again, it would have made a fresh random
    // identity key; equality shows it only opened what the second one left.
    EXPECT_EQ(third->slot(QStringLiteral("account_identity")), identityKey);
}

TEST_F(ArchiveKeyEnvelopeTest, APasswordChangeKeepsTheArchiveOrAsksBeforeLosingIt)
{
    auto first = device();
    registerAccount(*first);
    const auto archiveKey = first->slot(QStringLiteral("archive_master"));
    const QString next = QStringLiteral("новая долгая дорога 2027");
    // The envelope opens with the current password, so force is not needed, and the same archive
    // key is sealed again under the next one.
    runTask(first->envelope.changePassword(password, false, email, next));

    auto second = device();
    runTask(second->auth.signIn(email, next));
    EXPECT_EQ(second->slot(QStringLiteral("archive_master")), archiveKey) << "the archive survives the change";

    // An envelope this password does not open (as after a reset elsewhere).
    const QByteArray foreign = runTask(sealKeyEnvelope(runTask(newArchiveKey()), runTask(newArchiveKey()), QByteArray()));
    // Sealed under a random key instead of one derived from a password, so the current password
    // cannot open it.
    replaceEnvelope(*second, next, foreign);
    const QString third = QStringLiteral("третья долгая дорога 2028");
    // The refusal comes before the change request, so the password is still next, which the forced
    // call below relies on as its current password.
    EXPECT_THROW(runTask(second->envelope.changePassword(next, false, email, third)), ArchiveEnvelopeLocked);
    runTask(second->envelope.changePassword(next, true, email, third));
    // With nothing opened there is nothing to re-seal, so the store callback is not called and the
    // earlier key stays in the slot.
    EXPECT_EQ(second->slot(QStringLiteral("archive_master")), archiveKey) << "a forced change leaves the slots";
    runTask(second->auth.signIn(email, third));
}

TEST_F(ArchiveKeyEnvelopeTest, AResetByCodeStartsANewArchive)
{
    auto first = device();
    registerAccount(*first);
    const auto oldArchiveKey = first->slot(QStringLiteral("archive_master"));
    runTask(first->envelope.requestResetCode(email));
    // The test backend hands out the mail it would have sent, so the code can be read here without
    // a mailbox.
    const auto mail = backend.call("GET", QStringLiteral("/_test/mail?email=%1&kind=reset").arg(email));
    ASSERT_EQ(mail.status, 200);
    const QString code = QString::fromStdString(mail.json["code"].get<std::string>());

    auto other = device();
    // This device has never signed in; the session checked below comes from the reset alone.
    runTask(other->envelope.resetPasswordWithCode(code, email, QStringLiteral("после сброса 2029 года")));
    ASSERT_TRUE(other->store.current());
    const auto newArchiveKey = other->slot(QStringLiteral("archive_master"));
    ASSERT_TRUE(newArchiveKey);
    // The old archive key was sealed under the former password, which the reset never sees, so a
    // different key shows that a new envelope was made.
    EXPECT_NE(newArchiveKey, oldArchiveKey);
}

#pragma once
// For the tests of this module: signed-in clients of the test backend, and whole devices (their
// own folders, secure-storage service, preferences, MLS state and registration).

#include "app/core/key_store_test_support.h"
#include "app/core/preferences.h"
#include "app/core/secure_storage.h"
#include "app/crypto/account_keys.h"
#include "app/crypto/device_registrar.h"
#include "app/crypto/group_engine.h"
#include "app/crypto/mls_state_store.h"
#include "app/server/api_client.h"
#include "app/server/session_store.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace kiveta::testing {

// The session of user "u1" for a canned server, which takes any token.
Session cannedSession();

class SignedInClient
{
public:
    SignedInClient(const QUrl &baseUrl, const QDir &folder, Session session,
                   SecureStorage storage = freshSecureStorage());
    ~SignedInClient();
    SignedInClient(const SignedInClient &) = delete;
    SignedInClient &operator=(const SignedInClient &) = delete;

    const QString &userId() const { return m_userId; }
    ApiClient &client() { return m_client; }
    Preferences &preferences() { return m_preferences; }
    const SecureStorage &storage() const { return m_storage; }

private:
    QString m_userId;
    SecureStorage m_storage;
    Preferences m_preferences;
    SessionStore m_store;
    ApiClient m_client;
};

// One running copy of the application for one account: folders, secure storage, MLS state.
class TestDevice
{
public:
    TestDevice(BackendFixture &backend, Session session);
    ~TestDevice();

    const QString &userId() const { return m_signedIn->userId(); }
    ApiClient &client() { return m_signedIn->client(); }
    Preferences &preferences() { return m_signedIn->preferences(); }
    const SecureStorage &storage() const { return m_signedIn->storage(); }
    MlsClient &mls() { return *m_mls; }
    MlsStateStore &stateStore() { return m_stateStore; }
    AccountKeys &accountKeys() { return m_accountKeys; }
    DeviceRegistrar &registrar() { return m_registrar; }

    // Keeps the account identity key in this device's secure storage.
    void storeAccountIdentityKey(const QByteArray &secretKey);
    DeviceRegistration registerDevice();
    // The account's phone, played through the same services: a mobile device.
    void registerPhone();
    const DeviceRecord &device() const { return *m_device; }
    TrustedIdentityStore &identities() { return m_identities; }
    GroupEngine &engine() { return *m_engine; }

private:
    TempAppFolders m_folders;
    std::unique_ptr<SignedInClient> m_signedIn;
    MlsStateStore m_stateStore;
    AccountKeys m_accountKeys;
    DeviceRegistrar m_registrar;
    std::optional<MlsClient> m_mls;
    std::optional<DeviceRecord> m_device;
    TrustedIdentityStore m_identities;
    std::unique_ptr<GroupEngine> m_engine;
};

// One account with an identity key and one registered, announced device per session given.
struct TestPerson
{
    // The first device is a computer, or with `phone` the account's phone.
    explicit TestPerson(BackendFixture &backend, bool phone = false);
    TestDevice &addDevice(BackendFixture &backend, Session session, bool phone = false);

    TestAccount account;
    QByteArray identitySecret;
    std::vector<std::unique_ptr<TestDevice>> devices;
    QString userId() const { return account.session.userId; }
    TestDevice &device() { return *devices.front(); }
};

// Applies, in the group's queue, every commit the server holds past the device's epoch; gives how
// many.
qint64 drainCommits(TestDevice &device, const GroupRecord &group);

// Gives the account an identity key pair (as a password sign-in would) and returns its secret.
QByteArray giveAccountIdentity(BackendFixture &backend, const TestAccount &account);

// 32 random bytes, standing in for a public key where the server does not check one.
QByteArray randomKey();

} // namespace kiveta::testing

/*
 * Builds signed-in clients, devices and accounts for tests, running the asynchronous steps to
 * their end with runTask. TestPerson registers an account, gives it an identity key and adds its
 * first device; a TestDevice opens its MLS state on top of its own SignedInClient. addDevice
 * stores the identity key before it registers the device, so that the registration can already use
 * it. The device record is empty until registerDevice or registerPhone has run.
 */
#include "app/crypto/crypto_test_support.h"

#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/secure_key_slot.h"
#include "app/testing/run_task.h"

#include <QRandomGenerator>
#include <QUuid>

namespace kiveta::testing {

Session cannedSession()
{
    Session session;
    session.accessToken = QStringLiteral("token");
    session.refreshToken = QStringLiteral("refresh");
    session.userId = QStringLiteral("u1");
    return session;
}

// The session is stored before the constructor returns, so the client has it from its first
// request. The random file name keeps clients in the same folder from sharing preferences. The
// user id is copied first, because the session is moved away at the end.
SignedInClient::SignedInClient(const QUrl &baseUrl, const QDir &folder, Session session,
                               SecureStorage storage)
    : m_userId(session.userId)
    , m_storage(std::move(storage))
    , m_preferences(
          folder.filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".json")))
    , m_store(m_storage, m_preferences)
    , m_client(m_store, baseUrl)
{
    runTask(m_store.replaceSession(std::move(session)));
}

// Keeps the session entry from outlasting the client in secure storage; m_storage is still alive
// while this body runs.
SignedInClient::~SignedInClient()
{
    runTask(m_storage.remove(SessionStore::kEntry));
}

// The lambda starts the native core before anything else here can need it. The members after
// m_signedIn take their user id, storage and client from it, so it must stay declared ahead of
// them.
TestDevice::TestDevice(BackendFixture &backend, Session session)
    : m_signedIn([&] {
        startNativeCoreOnce();
        return std::make_unique<SignedInClient>(backend.baseUrl(), QDir(m_folders.root()),
                                                std::move(session));
    }())
    , m_stateStore(m_signedIn->userId(), m_signedIn->storage())
    , m_accountKeys(m_signedIn->userId(), m_signedIn->storage())
    , m_registrar(m_signedIn->userId(), m_accountKeys, DevicesApi(m_signedIn->client()),
                  m_signedIn->preferences())
    , m_identities(m_signedIn->preferences(), m_signedIn->userId())
{
    m_mls.emplace(runTask(m_stateStore.open()));
    SignatureCheck verify = verifySignature;
    m_engine =
        std::make_unique<GroupEngine>(*m_mls, m_signedIn->userId(), GroupsApi(m_signedIn->client()),
                                      DevicesApi(m_signedIn->client()), m_identities, verify);
}

TestDevice::~TestDevice() = default;

void TestDevice::storeAccountIdentityKey(const QByteArray &secretKey)
{
    runTask(
        SecureKeySlot(userId(), QStringLiteral("account_identity"), storage()).write(secretKey));
}

DeviceRegistration TestDevice::registerDevice()
{
    DeviceRegistration registration = runTask(m_registrar.registerDevice(*m_mls));
    m_device = registration.device;
    return registration;
}

TestPerson::TestPerson(BackendFixture &backend, bool phone)
    : account(backend.registerAccount())
    , identitySecret(giveAccountIdentity(backend, account))
{
    addDevice(backend, account.session, phone);
}

TestDevice &TestPerson::addDevice(BackendFixture &backend, Session session, bool phone)
{
    devices.push_back(std::make_unique<TestDevice>(backend, std::move(session)));
    TestDevice &added = *devices.back();
    added.storeAccountIdentityKey(identitySecret);
    if (phone)
        added.registerPhone();
    else
        added.registerDevice();
    return added;
}

// Registers step by step so that the kind can be mobile, which registerDevice has no parameter
// for.
void TestDevice::registerPhone()
{
    DevicesApi devices(client());
    const QByteArray key = runTask(m_mls->signaturePublicKey());
    DeviceRecord phone = runTask(devices.createDevice(key, DeviceKind::mobile));
    // An announced record replaces the created one, so that device() reflects the announcement;
    // without one the created record stays.
    if (auto announced = runTask(m_registrar.announceStatement(phone, *m_mls)))
        phone = *announced;
    runTask(m_registrar.refillKeyPackages(*m_mls, phone.id));
    m_device = phone;
}

// A device that is already up to date gives 0, as the first next ends the loop. The lambda
// captures nothing, so its coroutine does not depend on the closure staying alive.
qint64 drainCommits(TestDevice &device, const GroupRecord &group)
{
    GroupEngine::QueueTask task = [](CommitFeed &feed) -> QCoro::Task<qint64> {
        qint64 applied = 0;
        while (co_await feed.next())
            ++applied;
        co_return applied;
    };
    return runTask(device.engine().runInGroupQueue(group, std::move(task)));
}

// Only the public key goes to the server. The envelope is filled with random bytes and cannot give
// the secret back, so the caller must keep the returned value.
QByteArray giveAccountIdentity(BackendFixture &backend, const TestAccount &account)
{
    startNativeCoreOnce();
    const QByteArray secret = runTask(newSecretKey());
    const QByteArray publicKey = runTask(publicKeyOf(secret));
    const auto reply = backend.call("PUT", QStringLiteral("/auth/envelope"),
                                    {{"envelope", randomKey().toBase64().toStdString()},
                                     {"identityPublicKey", publicKey.toBase64().toStdString()}},
                                    account.session.accessToken);
    if (reply.status != 200)
        throw std::runtime_error("the account identity was not stored");
    return secret;
}

QByteArray randomKey()
{
    QByteArray key(32, Qt::Uninitialized);
    // 8 values of 4 bytes fill exactly the 32 bytes, which are uninitialised until then.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    return key;
}

} // namespace kiveta::testing

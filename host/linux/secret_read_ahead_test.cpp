/*
 * Tests the answer's byte format by itself, then the whole way from a spawned reader through the
 * pipe and the secure-storage plugin to the application's channel. `store` puts entries in with
 * QtKeychain, and `AskedPlugin` sets a plugin over a given SecretReadAhead and asks it. The order
 * of set-up matters: a reader starts working as soon as its SecretReadAhead is constructed, so
 * entries and environment variables have to be in place before that.
 */
#include "host/linux/secret_read_ahead.h"

#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"
#include "engine/engine.h"
#include "host/plugins/secure_storage_plugin.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

#include <optional>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;
using host::SecretAnswer;
using host::SecretAnswerKind;

namespace {

const QString kChannel = QStringLiteral("kiveta/secure_storage");

// The plugin over `readAhead`, asked as the application asks.
struct AskedPlugin
{
    explicit AskedPlugin(host::SecretReadAhead *readAhead)
    {
        host::registerSecureStoragePlugin(engine.registrar(QStringLiteral("secure_storage")),
                                          readAhead);
    }
    // None when the plugin says it has nothing for the service.
    std::optional<SecureStorageReadAhead> ask(const QString &service)
    {
        const QVariant asked = QVariantMap{{QStringLiteral("service"), service}};
        try {
            return SecureStorageReadAhead::fromChannel(runTask(
                engine.channels().invokeMethod(kChannel, QStringLiteral("readAhead"), asked)));
        } catch (const engine::MissingPluginException &) {
            // Only this exception counts as having nothing; another one passes through and fails
            // the test.
            return std::nullopt;
        }
    }
    engine::Engine engine{QDir::tempPath()};
};

// Stores as the application's storage library stores: text, or binary data in base64.
void store(const QString &service, const QString &entry, const QByteArray &value, bool binary)
{
    QKeychain::WritePasswordJob job(service);
    // The job lives on the stack, so it must not delete itself once finished.
    job.setAutoDelete(false);
    // Without a secret service the job then fails here, instead of leaving the entry in a plain
    // file where the reader would not look.
    job.setInsecureFallback(false);
    job.setKey(entry);
    if (binary)
        job.setBinaryData(value);
    else
        job.setTextData(QString::fromUtf8(value));
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&done] { done = true; });
    job.start();
    // A failed ASSERT returns from `store` alone; the calling test runs on.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
}

} // namespace

TEST(SecretAnswerTest, ComesBackWholeOrNotAtAll)
{
    // The explicit length keeps the null inside the text: 10 bytes for five Cyrillic letters, the
    // null, 2 for the next letter, a space and 10 more make 24. Without it the string would stop
    // after the first 10.
    SecretAnswer sent{SecretAnswerKind::entries,
                      {{"session", std::string("сеанс\0с нулём", 24)}, {"key", ""}},
                      {}};
    const std::string bytes = host::encodeSecretAnswer(sent);
    SecretAnswer got;
    ASSERT_TRUE(host::decodeSecretAnswer(bytes, got));
    EXPECT_EQ(got.kind, sent.kind);
    ASSERT_EQ(got.entries.size(), 2u);
    EXPECT_EQ(got.entries[0].key, "session");
    EXPECT_EQ(got.entries[0].text, sent.entries[0].text);
    const std::string failed =
        host::encodeSecretAnswer({SecretAnswerKind::locked, {}, "collection is locked"});
    ASSERT_TRUE(host::decodeSecretAnswer(failed, got));
    EXPECT_EQ(got.kind, SecretAnswerKind::locked);
    EXPECT_EQ(got.message, "collection is locked");
    EXPECT_TRUE(got.entries.empty());
    // In turn: no kind byte; a cut inside the message's length (the kind and 3 of its 4 bytes); a
    // cut inside the length of the last, empty text; a byte left over; and a kind of 7, above the
    // highest known, 2.
    for (const std::string &broken :
         {std::string(), bytes.substr(0, 4), bytes.substr(0, bytes.size() - 1), bytes + "x",
          std::string("\x07") + bytes.substr(1)})
        EXPECT_FALSE(host::decodeSecretAnswer(broken, got)) << broken.size();
}

TEST(SecretReadAheadTest, ReadsTheServicesEntriesAsTheApplicationsStorageKeepsThem)
{
    const SecureStorage storage = kiveta::testing::freshSecureStorage();
    store(storage.service(), QStringLiteral("session"), "{\"token\":\"сеанс\"}", false);
    store(storage.service(), QStringLiteral("key"), "ключ", true);
    // This service's name begins with the first one's, so the comparison below would show the
    // entry if names were matched by their start.
    store(storage.service() + QStringLiteral(".other"), QStringLiteral("elsewhere"), "x", false);
    host::SecretReadAhead readAhead(KIVETA_SECRET_READER, storage.service().toStdString());
    AskedPlugin plugin(&readAhead);
    const auto answer = plugin.ask(storage.service());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, SecureStorageReadAhead::Kind::entries);
    EXPECT_EQ(answer->entries,
              (QHash<QString, QString>{{QStringLiteral("session"), QStringLiteral("{\"token\":\"сеанс\"}")},
                                       {QStringLiteral("key"), QStringLiteral("ключ")}}));
    EXPECT_FALSE(plugin.ask(storage.service())) << "handed over once";
    // Removing the entries also prepares the next case: a service with nothing stored gives a
    // successful answer without entries, which is neither a failure nor silence.
    runTask(storage.remove(QStringLiteral("session")));
    runTask(storage.remove(QStringLiteral("key")));
    runTask(SecureStorage(storage.service() + QStringLiteral(".other")).remove(QStringLiteral("elsewhere")));

    host::SecretReadAhead empty(KIVETA_SECRET_READER, storage.service().toStdString());
    const auto none = AskedPlugin(&empty).ask(storage.service());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, SecureStorageReadAhead::Kind::entries);
    EXPECT_TRUE(none->entries.isEmpty());
}

TEST(SecretReadAheadTest, AnswersOnlyTheServiceItRead)
{
    host::SecretReadAhead readAhead(KIVETA_SECRET_READER, "kiveta-read-ahead-test");
    AskedPlugin plugin(&readAhead);
    EXPECT_FALSE(plugin.ask(QStringLiteral("another service")));
    EXPECT_FALSE(plugin.ask(QStringLiteral("kiveta-read-ahead-test")))
        << "not kept once something else was asked";
    EXPECT_FALSE(AskedPlugin(nullptr).ask(QStringLiteral("kiveta-read-ahead-test")));
}

TEST(SecretReadAheadTest, TellsTheServicesFailureAndLeavesABackendChosenElsewhereAlone)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The child gets a copy of the environment when it is spawned, so the bad address need only
    // stand during construction, and the rest of the process keeps its real bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    host::SecretReadAhead noBus(KIVETA_SECRET_READER, "kiveta-read-ahead-test");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    const auto failed = AskedPlugin(&noBus).ask(QStringLiteral("kiveta-read-ahead-test"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, SecureStorageReadAhead::Kind::failed);
    EXPECT_FALSE(failed->message.isEmpty());

    // The constructor itself reads this variable, so it can go again straight after. With a
    // backend other than "libsecret" no pipe is made, the descriptor stays -1 and the plugin has
    // nothing to hand over.
    qputenv("QTKEYCHAIN_BACKEND", "kwallet5");
    host::SecretReadAhead elsewhere(KIVETA_SECRET_READER, "kiveta-read-ahead-test");
    qunsetenv("QTKEYCHAIN_BACKEND");
    EXPECT_EQ(elsewhere.answerFd(), -1);
    EXPECT_FALSE(AskedPlugin(&elsewhere).ask(QStringLiteral("kiveta-read-ahead-test")));
}

TEST(SecretReadAheadTest, EndsItsChildAtOnceWhenDestroyed)
{
    QElapsedTimer clock;
    clock.start();
    // Each round destroys its object at the end of the loop body, and the destructor waits for the
    // child. Were the child not killed first, the three rounds would take as long as three full
    // reads.
    for (int i = 0; i < 3; ++i)
        host::SecretReadAhead readAhead(KIVETA_SECRET_READER, "kiveta-read-ahead-test");
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(SecretReadAheadTest, ReadsTheApplicationsService)
{
    // Unset first, so that a value from outside does not decide the first comparison. Comparing
    // with a default SecureStorage, both without and with the override, keeps the service read
    // ahead the same as the one the application then asks for.
    qunsetenv("KIVETA_KEYCHAIN_SERVICE");
    EXPECT_EQ(QString::fromStdString(host::startupSecretService()), SecureStorage().service());
    qputenv("KIVETA_KEYCHAIN_SERVICE", "kiveta-other-service");
    EXPECT_EQ(QString::fromStdString(host::startupSecretService()), SecureStorage().service());
    qunsetenv("KIVETA_KEYCHAIN_SERVICE");
}

/*
 * Runs the warm-up and the storage library in one process against the test session's keyring, so
 * the library's jobs can use the service the worker opened. The outcome is read either through a
 * future that the event loop brings to its end or straight from whenFinished(). The plugin test
 * then checks that its `ready` call gives that same outcome.
 */
#include "host/linux/secret_service_warm_up.h"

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

namespace {

// Runs a storage-library job to its end and gives its error.
QKeychain::Error finish(QKeychain::Job &job)
{
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&done] { done = true; });
    // The job lives on the caller's stack, so it must not delete itself, and its error is still
    // read after it has finished.
    job.setAutoDelete(false);
    // Without the fallback, an unreachable keyring shows as an error instead of a plain-text store
    // that would let the test pass.
    job.setInsecureFallback(false);
    job.start();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return job.error();
}

} // namespace

TEST(SecretServiceWarmUpTest, EndsAtOnceWhenDestroyedWhileOpening)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass destroys the object at once, wherever its worker has got to: before run() takes
    // the mutex, or later, when the opening is cancelled and the loop told to quit. All three
    // passes share the 2000 ms.
    for (int i = 0; i < 3; ++i)
        host::SecretServiceWarmUp warmUp;
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(SecretServiceWarmUpTest, OpensTheSecretServiceThatTheStorageLibraryThenReadsThrough)
{
    host::SecretServiceWarmUp warmUp;
    const QFuture<bool> opened = host::openingFinished(warmUp);
    ASSERT_TRUE(waitUntil([&] { return opened.isFinished(); }));
    EXPECT_TRUE(opened.result()) << "the test session's keyring answers";

    const QString service = QStringLiteral("kiveta-warm-up-test");
    QKeychain::WritePasswordJob write(service);
    write.setKey(QStringLiteral("entry"));
    write.setTextData(QStringLiteral("значение"));
    ASSERT_EQ(finish(write), QKeychain::NoError);
    QKeychain::ReadPasswordJob read(service);
    read.setKey(QStringLiteral("entry"));
    ASSERT_EQ(finish(read), QKeychain::NoError);
    EXPECT_EQ(read.textData(), QStringLiteral("значение"));
    QKeychain::DeletePasswordJob remove(service);
    remove.setKey(QStringLiteral("entry"));
    EXPECT_EQ(finish(remove), QKeychain::NoError);
}

TEST(SecretServiceWarmUpTest, LeavesABackendChosenElsewhereAlone)
{
    qputenv("QTKEYCHAIN_BACKEND", "kwallet5");
    // The constructor reads the variable on this thread and settles on false without starting a
    // worker, so it can be unset right after.
    host::SecretServiceWarmUp warmUp;
    qunsetenv("QTKEYCHAIN_BACKEND");
    std::optional<bool> opened;
    warmUp.whenFinished([&opened](bool answered) { opened = answered; });
    ASSERT_TRUE(opened.has_value()) << "told at once";
    EXPECT_FALSE(*opened);
}

TEST(SecureStoragePluginTest, ReadyAnswersOnceTheOpeningIsOver)
{
    engine::Engine engine(QDir::tempPath());
    host::SecretServiceWarmUp warmUp;
    const QFuture<bool> opened = host::openingFinished(warmUp);
    host::registerSecureStoragePlugin(engine.registrar(QStringLiteral("secure_storage")), warmUp);
    const QString channel = QStringLiteral("kiveta/secure_storage");
    const QVariant ready =
        runTask(engine.channels().invokeMethod(channel, QStringLiteral("ready")));
    ASSERT_TRUE(opened.isFinished());
    EXPECT_EQ(ready, QVariant(opened.result()));
    EXPECT_THROW(runTask(engine.channels().invokeMethod(channel, QStringLiteral("other"))),
                 engine::MissingPluginException);
}

#include "app/core/secure_storage.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace kiveta {

namespace {

template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    // Never fall back to a plaintext file when the secret service is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> finish(QKeychain::Job *job)
{
    // A job may finish inside start(); the flag catches that before we wait for the signal.
    auto done = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
    job->start();
    if (!*done)
        co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

SecureStorageError::SecureStorageError(int code_, QString message_)
    : AppException(QStringLiteral("SecureStorageError"),
                   QStringLiteral("SecureStorageError(%1): %2").arg(QString::number(code_), message_))
    , code(code_)
    , message(std::move(message_))
{
}

SecureStorage::SecureStorage()
    : SecureStorage(qEnvironmentVariableIsEmpty("KIVETA_KEYCHAIN_SERVICE")
                        ? QStringLiteral("online.kiveta.app")
                        : qEnvironmentVariable("KIVETA_KEYCHAIN_SERVICE"))
{
}

SecureStorage::SecureStorage(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) const
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await finish(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStorageError(job->error(), job->errorString());
    co_return job->textData();
}

QCoro::Task<void> SecureStorage::write(QString key, QString value) const
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError)
        throw SecureStorageError(job->error(), job->errorString());
}

QCoro::Task<void> SecureStorage::remove(QString key) const
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStorageError(job->error(), job->errorString());
}

} // namespace kiveta

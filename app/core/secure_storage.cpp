/*
 * Reads, writes and deletes entries through QtKeychain jobs, each awaited as a coroutine. In front
 * of the jobs sits a static map, keyed by service, of what was read ahead, so SecureStorage
 * objects with the same service name share it. A read looks there first and starts a job only when
 * it finds no answer; a write or removal drops the service's record before its job starts. The map
 * has no lock and relies on being used from one thread.
 */
#include "app/core/secure_storage.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <map>
#include <memory>
#include <utility>

namespace kiveta {

namespace {

template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobType>(service);
    // The unique_ptr owns the job; if the job also deleted itself after finishing, it would be
    // freed twice.
    job->setAutoDelete(false);
    // Never fall back to a plaintext file when the secret service is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// What the platform read ahead, per service: its entries, or a failure for one key.
struct ReadAhead
{
    // Set without a failure, or left empty beside one. A set but empty hash still answers: it says
    // that the service has no entries.
    std::optional<QHash<QString, QString>> entries;
    QString failedKey;
    std::optional<SecureStorageReadAhead> failure;
    // Tells one hold for a service from the next, so a late timer can see that its own is already
    // gone.
    int generation = 0;
};

std::map<QString, ReadAhead> &readAheads()
{
    static std::map<QString, ReadAhead> byService;
    return byService;
}

// Overwrites the texts before releasing them. QString copies on write, so a reader that already
// received a value keeps its text.
void wipe(QHash<QString, QString> &entries)
{
    for (QString &text : entries)
        text.fill(QChar(u'\0'));
    entries.clear();
}

void dropReadAhead(const QString &service)
{
    auto &byService = readAheads();
    const auto found = byService.find(service);
    if (found == byService.end())
        return;
    if (found->second.entries)
        wipe(*found->second.entries);
    byService.erase(found);
}

// The job must outlive this task; callers keep its unique_ptr in their own coroutine frame across
// the await.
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

// The base is built before the members, so message_ is still whole when the text is formatted and
// is moved only afterwards.
SecureStorageError::SecureStorageError(int code_, QString message_)
    : AppException(QStringLiteral("SecureStorageError"),
                   QStringLiteral("SecureStorageError(%1): %2").arg(QString::number(code_), message_))
    , code(code_)
    , message(std::move(message_))
{
}

// A variable that is set but empty counts as unset and gives the default name.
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

std::optional<SecureStorageReadAhead> SecureStorageReadAhead::fromChannel(const QVariant &reply)
{
    const QVariantMap fields = reply.toMap();
    const QString kind = fields.value(QStringLiteral("kind")).toString();
    SecureStorageReadAhead readAhead;
    if (kind == QStringLiteral("entries")) {
        const QVariant entries = fields.value(QStringLiteral("entries"));
        // A missing "entries" field gives an invalid QVariant, so it is turned down here too and
        // does not pass for an empty service.
        if (entries.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        readAhead.kind = Kind::entries;
        const QVariantMap map = entries.toMap();
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            readAhead.entries.insert(entry.key(), entry.value().toString());
        return readAhead;
    }
    if (kind != QStringLiteral("locked") && kind != QStringLiteral("failed"))
        return std::nullopt;
    readAhead.kind = kind == QStringLiteral("locked") ? Kind::locked : Kind::failed;
    readAhead.message = fields.value(QStringLiteral("message")).toString();
    return readAhead;
}

void SecureStorage::takeReadAhead(const QString &service, const QString &firstKey,
                                  SecureStorageReadAhead readAhead,
                                  std::chrono::milliseconds lifetime)
{
    // Whatever was held for the service goes first, so entries and a failure are never held
    // together.
    dropReadAhead(service);
    // Counts across all services and is not reset by a drop, so a later hold gets a new number.
    static int generations = 0;
    ReadAhead &held = readAheads()[service];
    held.generation = ++generations;
    if (readAhead.kind == SecureStorageReadAhead::Kind::entries) {
        held.entries = std::move(readAhead.entries);
        // The timer can't be cancelled by a drop, so it compares generations. If hold 1 is dropped
        // by a write and hold 2 follows, timer 1 finds generation 2 and leaves it alone.
        QTimer::singleShot(lifetime, [service, generation = held.generation] {
            const auto found = readAheads().find(service);
            if (found != readAheads().end() && found->second.generation == generation)
                dropReadAhead(service);
        });
    } else {
        // A failure gets no timer: it stays until its key is read, the service is written to or
        // removed from, or another hold replaces it.
        held.failedKey = firstKey;
        held.failure = std::move(readAhead);
    }
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) const
{
    // Nothing is awaited while this iterator is in use, so no other coroutine can erase the record
    // under it.
    const auto held = readAheads().find(m_service);
    if (held != readAheads().end()) {
        if (held->second.entries) {
            const auto entry = held->second.entries->constFind(key);
            if (entry == held->second.entries->constEnd())
                co_return std::nullopt;
            co_return *entry;
        }
        if (held->second.failure && held->second.failedKey == key) {
            // Copied out because the erase destroys the record. Erasing before the throw is what
            // makes the failure a single one: the next read of the key asks the storage.
            const SecureStorageReadAhead failure = *held->second.failure;
            readAheads().erase(held);
            // The storage library's own codes for the same outcomes.
            throw SecureStorageError(failure.kind == SecureStorageReadAhead::Kind::locked
                                         ? QKeychain::AccessDenied
                                         : QKeychain::OtherError,
                                     failure.message);
        }
    }
    // Reached when nothing is held, or when the held failure belongs to another key.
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
    // Dropped before the job starts, so reads made while it runs already ask the storage. The
    // record stays dropped even if the write fails.
    dropReadAhead(m_service);
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError)
        throw SecureStorageError(job->error(), job->errorString());
}

QCoro::Task<void> SecureStorage::remove(QString key) const
{
    dropReadAhead(m_service);
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await finish(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStorageError(job->error(), job->errorString());
}

} // namespace kiveta

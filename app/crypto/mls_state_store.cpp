/*
 * Manages one account's MLS state file, the key that opens it and the device identity seed. open
 * loads the seed, then uses the stored state key, or creates one if no state file exists yet. wipe
 * removes the files, the key and the seed, so that the next open starts anew. m_created is set
 * when open makes a new key.
 */
#include "app/crypto/mls_state_store.h"

#include "app/core/account_file_name.h"
#include "app/core/app_folders.h"
#include "app/core/file_lock_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kiveta {

namespace {
QString failureText(const std::exception &error)
{
    if (const auto *core = dynamic_cast<const CoreError *>(&error))
        return core->message;
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->text();
    return QString::fromUtf8(error.what());
}
} // namespace

// The state key and seed entry are built from m_accountId because accountId has been moved from,
// so that member must be declared before them.
MlsStateStore::MlsStateStore(QString accountId, SecureStorage storage)
    : m_accountId(std::move(accountId))
    , m_storage(storage)
    , m_stateKey(m_accountId, QStringLiteral("mls_state"), storage)
    , m_seedEntry(QStringLiteral("device_identity_v1_") + accountIdForFileName(m_accountId))
{}

QString MlsStateStore::stateFile() const
{
    QDir folder(supportFolder());
    // Asking for the path also creates the folder.
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(QStringLiteral("mls_state_") + accountIdForFileName(m_accountId) +
                           QStringLiteral(".bin"));
}

QString MlsStateStore::journalFile() const
{
    QString path = stateFile();
    // Swaps the extension, so both files share the account's base name.
    path.chop(int(QStringLiteral(".bin").size()));
    return path + QStringLiteral(".log");
}

QCoro::Task<void> MlsStateStore::wipe()
{
    const QString path = stateFile();
    co_await FileLockMap::shared().lockFor(path);
    const QStringList files = {path, path + QStringLiteral(".tmp"), journalFile()};
    for (const QString &file : files) {
        // Missing files are skipped, so a wipe that failed halfway can be repeated.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw FileSystemError(file, QStringLiteral("the file could not be removed"));
    }
    // The key goes after the files: while the state is on disk, the key that opens it stays.
    co_await m_stateKey.remove();
    co_await m_storage.remove(m_seedEntry);
    m_created = false;
}

QCoro::Task<QByteArray> MlsStateStore::loadIdentitySeed() const
{
    const std::optional<QString> stored = co_await m_storage.read(m_seedEntry);
    if (stored) {
        auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw FormatException(QStringLiteral("device identity seed is not base64"));
        if (decoded.decoded.size() == kSeedBytes)
            co_return std::move(*decoded);
    }
    // The buffer starts uninitialised and is filled in whole 4-byte words, so kSeedBytes must be a
    // multiple of 4.
    QByteArray seed(kSeedBytes, Qt::Uninitialized);
    // The system generator reads the kernel's cryptographic random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(seed.data()),
                                          kSeedBytes / sizeof(quint32));
    // Stored before it is returned: if the write fails, no caller gets a seed that would be lost.
    co_await m_storage.write(m_seedEntry, QString::fromLatin1(seed.toBase64()));
    co_return seed;
}

QCoro::Task<MlsClient> MlsStateStore::open()
{
    const QString path = stateFile();
    co_await FileLockMap::shared().lockFor(path);
    const QByteArray seed = co_await loadIdentitySeed();
    const std::optional<QByteArray> key = co_await m_stateKey.read();
    if (key) {
        std::optional<MlsClient> client;
        std::optional<QString> failure;
        try {
            client.emplace(co_await openMlsClient(seed, path, *key));
        } catch (const std::exception &error) {
            failure = failureText(error);
        }
        // The key is kept on failure, so a later open can try again.
        if (failure)
            throw MlsStateUnreadable(path, *failure);
        m_created = false;
        co_return std::move(*client);
    }
    // State without its key cannot be opened; creating a key here would only hide that.
    if (QFileInfo::exists(path))
        throw MlsStateUnrecoverable(path);
    const QByteArray newKey = co_await m_stateKey.create();
    m_created = true;
    co_return co_await openMlsClient(seed, path, newKey);
}

} // namespace kiveta

#pragma once
// The operating system's secure storage (the desktop's secret service), one service name for the
// application. Absent entries are told apart from failures: only "not found" reads as none.

#include "app/core/app_exceptions.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <chrono>

#include <optional>

namespace kiveta {

class SecureStorageError : public AppException
{
public:
    SecureStorageError(int code, QString message);
    int code;
    QString message;
};

// What the platform read of a service's entries before the application asked for them.
struct SecureStorageReadAhead
{
    enum class Kind { entries, locked, failed };
    Kind kind = Kind::failed;
    // Every entry of the service, when it was read.
    QHash<QString, QString> entries;
    // The secret service's message, when it failed.
    QString message;

    // The secure-storage channel's form of it ({"kind", "entries"} or {"kind", "message"}); none
    // for anything else.
    static std::optional<SecureStorageReadAhead> fromChannel(const QVariant &reply);
};

class SecureStorage
{
public:
    // The service name defaults to the application's; KIVETA_KEYCHAIN_SERVICE overrides it so
    // tests and several accounts on one machine keep apart.
    SecureStorage();
    explicit SecureStorage(QString service);

    QString service() const { return m_service; }
    // None when the entry does not exist; throws SecureStorageError for every other failure.
    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<void> write(QString key, QString value) const;
    // Deleting an absent entry succeeds.
    QCoro::Task<void> remove(QString key) const;

    // Reads under `service` are answered from `readAhead` instead of the storage. Its entries
    // answer every read (a key among them reads as its text, any other as absent) until the
    // first write or removal under the service, or until `lifetime` has passed: the start's
    // reads come within it, and the entries are not kept longer. A failure stands for the next
    // read of `firstKey` only, thrown as the storage's own would be. On the UI thread, as every
    // use of the storage.
    static void takeReadAhead(const QString &service, const QString &firstKey,
                              SecureStorageReadAhead readAhead,
                              std::chrono::milliseconds lifetime = std::chrono::seconds(10));

private:
    QString m_service;
};

} // namespace kiveta

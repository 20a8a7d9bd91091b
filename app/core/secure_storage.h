#pragma once
// The operating system's secure storage (the desktop's secret service), one service name for the
// application. Absent entries are told apart from failures: only "not found" reads as none.

#include "app/core/app_exceptions.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kiveta {

class SecureStorageError : public AppException
{
public:
    SecureStorageError(int code, QString message);
    int code;
    QString message;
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

private:
    QString m_service;
};

} // namespace kiveta

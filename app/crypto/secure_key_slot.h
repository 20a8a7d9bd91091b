#pragma once
// One named 32-byte key in the operating system's secure storage, stored as base64 under
// "<slot name>_key_v1_<account id for file names>" and read, created, written and deleted whole.

#include "app/core/secure_storage.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

namespace kiveta {

class SecureKeySlot
{
public:
    static constexpr qsizetype kKeyBytes = 32;

    // Throws InvalidArgument("accountId") for an empty account id.
    explicit SecureKeySlot(const QString &accountId,
                           const QString &slotName = QStringLiteral("mls_state"),
                           SecureStorage storage = SecureStorage());

    const QString &name() const { return m_name; }
    // None only when the entry does not exist; StateKeyCorrupted when its value is not base64 of
    // 32 bytes; SecureStorageError when the storage cannot be read.
    QCoro::Task<std::optional<QByteArray>> read() const;
    // Stores and returns a new key from the native core's secure random generator.
    QCoro::Task<QByteArray> create() const;
    // InvalidArgument("key.length") for a key of another length; nothing is written then.
    QCoro::Task<void> write(QByteArray key) const;
    QCoro::Task<void> remove() const;

private:
    SecureStorage m_storage;
    QString m_name;
};

} // namespace kiveta

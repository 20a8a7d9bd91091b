#pragma once
// An account's outbox store inside the native core, and the functions on it.

#include "app/bridge/core_errors.h"
#include "app/bridge/core_records.h"
#include "app/bridge/native_handle.h"

#include <QCoro/QCoroTask>

namespace kiveta {

class Outbox
{
public:
    static constexpr std::string_view kTypeName = "Outbox";
    explicit Outbox(NativeHandle native);
    const NativeHandle &native() const { return m_native; }

    QCoro::Task<void> put(OutboxRecord entry) const;
    QCoro::Task<void> putAll(QList<OutboxRecord> entries) const;
    QCoro::Task<void> remove(QString id) const;
    // The entry's refusal count after this one.
    QCoro::Task<std::uint32_t> countRefusal(QString id) const;
    QCoro::Task<QList<OutboxRecord>> entries() const;
    QCoro::Task<void> removeEntry(QString id) const;

private:
    NativeHandle m_native;
};

// Opens or creates the outbox store file with its 32-byte key.
QCoro::Task<Outbox> openOutbox(QString path, QByteArray key);

} // namespace kiveta

/*
 * Each method forwards to callNative with its function id, the store's handle as the first
 * argument and the reply type as a template argument. The methods are not coroutines themselves:
 * they return callNative's task directly, and their by-value parameters are moved into the call.
 */
#include "app/bridge/outbox.h"

#include "app/bridge/core_call.h"

namespace kiveta {

using Fn = core_interface::FunctionId;

Outbox::Outbox(NativeHandle native)
    : m_native(std::move(native))
{}

QCoro::Task<void> Outbox::put(OutboxRecord entry) const
{
    return callNative<Fn::OutboxPut, void>(handleArgument(*this), std::move(entry));
}

QCoro::Task<void> Outbox::putAll(QList<OutboxRecord> entries) const
{
    return callNative<Fn::OutboxPutAll, void>(handleArgument(*this), std::move(entries));
}

QCoro::Task<void> Outbox::remove(QString id) const
{
    return callNative<Fn::OutboxRemove, void>(handleArgument(*this), std::move(id));
}

// An unknown id makes the task fail with CoreError, whereas remove finishes normally for one.
QCoro::Task<std::uint32_t> Outbox::countRefusal(QString id) const
{
    return callNative<Fn::OutboxCountRefusal, std::uint32_t>(handleArgument(*this), std::move(id));
}

QCoro::Task<QList<OutboxRecord>> Outbox::entries() const
{
    return callNative<Fn::OutboxEntries, QList<OutboxRecord>>(handleArgument(*this));
}

QCoro::Task<void> Outbox::removeEntry(QString id) const
{
    return callNative<Fn::OutboxRemoveEntry, void>(handleArgument(*this), std::move(id));
}

// The only call here without a handle argument, since its reply is what supplies the handle.
QCoro::Task<Outbox> openOutbox(QString path, QByteArray key)
{
    return callNative<Fn::OpenOutbox, Outbox>(std::move(path), std::move(key));
}

} // namespace kiveta

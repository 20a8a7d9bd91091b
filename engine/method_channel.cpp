/*
 * Routes named method calls to the handler registered for a channel and reports a missing one by
 * exception. Callers either await the answer through invokeMethod or use tell, which runs the same
 * path and discards both result and errors.
 */
#include "engine/method_channel.h"

namespace kiveta::engine {

MissingPluginException::MissingPluginException(const QString &channel, const QString &method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString())
    , m_channel(channel)
    , m_method(method)
{}

void MethodChannels::setHandler(const QString &channel, MethodHandler handler)
{
    // An empty handler unregisters the channel, so later calls to it throw MissingPluginException.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

QCoro::Task<QVariant> MethodChannels::invokeMethod(QString channel, QString method,
                                                   QVariant arguments)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd())
        throw MissingPluginException(channel, method);
    // Copy the handler: a handler may replace itself while the call is in flight.
    const MethodHandler handler = *it;
    // The local copy lives in the coroutine frame, keeping a lambda's captures alive until the
    // awaited task ends.
    co_return co_await handler(std::move(method), std::move(arguments));
}

QCoro::Task<void> MethodChannels::tell(QString channel, QString method, QVariant arguments)
{
    try {
        QCoro::Task<QVariant> call =
            invokeMethod(std::move(channel), std::move(method), std::move(arguments));
        co_await std::move(call);
    } catch (...) {
        // Nobody waits on the answer.
    }
}

} // namespace kiveta::engine

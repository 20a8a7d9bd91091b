#pragma once
// Named method channels between the application and the host's platform plugins.

#include "engine/engine_export.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace kiveta::engine {

// Raised when a channel has no handler or its handler does not know the method; callers treat
// it as "use the default".
class KIVETA_ENGINE_API MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &channel, const QString &method);
    QString channel() const { return m_channel; }
    QString method() const { return m_method; }

private:
    QString m_channel;
    QString m_method;
};

using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

// Calls from a plugin to the application (a clicked notification, a link handed over by a later
// start) travel on a channel of their own: the application installs its handler under this name
// and the plugin invokes it; a plugin that finds no handler yet keeps what it has for later.
inline QString applicationChannel(const QString &channel)
{
    return channel + QStringLiteral("#application");
}

class KIVETA_ENGINE_API MethodChannels
{
public:
    void setHandler(const QString &channel, MethodHandler handler);
    bool hasHandler(const QString &channel) const { return m_handlers.contains(channel); }
    QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariant arguments = {});
    // A plugin's report to the application that nobody waits on: a missing handler or a failing
    // one ends the call here (a click or a link has nobody else to go to).
    QCoro::Task<void> tell(QString channel, QString method, QVariant arguments = {});

private:
    QHash<QString, MethodHandler> m_handlers;
};

} // namespace kiveta::engine

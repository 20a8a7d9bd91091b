/*
 * Connects the application to the host's notification service in both directions. Outgoing calls
 * first make sure the service is set up, then ask for the launch details or show a notification.
 * Clicks come back as "tapped" on the application's side of the channel, carrying the payload that
 * was sent with the notification, and go to the current tap handler.
 */
#include "app/platform/toasts.h"

#include "engine/method_channel.h"

#include <QPointer>
#include <QVariantMap>

namespace kiveta {

namespace {
QString channelName()
{
    return QString::fromLatin1(kNotificationChannel);
}
} // namespace

QString Toasts::newMessageTitle()
{
    return QStringLiteral("Новое сообщение");
}

QString Toasts::openChatLabel()
{
    return QStringLiteral("Открыть чат");
}

Toasts::Toasts(engine::MethodChannels &channels, QObject *parent)
    : QObject(parent)
    , m_channels(channels)
{
    const QString channel = engine::applicationChannel(channelName());
    // The channels keep the handler and may outlive this object. The QPointer then reads null, and
    // a late click is answered as a missing plugin instead of reaching a destroyed object.
    QPointer<Toasts> self(this);
    m_channels.setHandler(
        channel, [self, channel](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (method != QStringLiteral("tapped") || !self)
                throw engine::MissingPluginException(channel, method);
            // A payload that is not a chat id (an empty or foreign one) opens nothing.
            const TapHandler handler = self->m_tapHandler;
            // Calls the copy taken above, so a handler that sets another tap handler does not
            // replace the function while it runs.
            if (arguments.typeId() == QMetaType::QString && !arguments.toString().isEmpty() &&
                handler)
                handler(arguments.toString());
            co_return QVariant();
        });
}

QCoro::Task<void> Toasts::ensureInitialised()
{
    if (m_initialised)
        co_return;
    const QString channel = channelName();
    const QString method = QString::fromLatin1("initialize");
    QCoro::Task<QVariant> call = m_channels.invokeMethod(channel, method, QVariant());
    co_await std::move(call);
    // Reached only when the host answered without an exception; after a failure the flag stays
    // false and the next use calls "initialize" again.
    m_initialised = true;
}

QCoro::Task<void> Toasts::initialiseQuietly()
{
    try {
        co_await ensureInitialised();
    } catch (...) {
        // Tried again at the next notification.
    }
}

QCoro::Task<std::optional<QString>> Toasts::launchChat(TapHandler handler)
{
    // Set before the first wait, so a click that arrives while the host is still being asked is
    // handled, and the handler stays registered even if the calls below fail.
    m_tapHandler = std::move(handler);
    const QString channel = channelName();
    const QString method = QString::fromLatin1("launchDetails");
    QVariant details;
    try {
        co_await ensureInitialised();
        QCoro::Task<QVariant> call = m_channels.invokeMethod(channel, method, QVariant());
        details = co_await std::move(call);
    } catch (...) {
        // A host that cannot start the program from a notification has no such details.
    }
    // After a failure the details are still an invalid variant, which converts to an empty map, so
    // the payload is invalid too and the result is none.
    const QVariant payload = details.toMap().value(QString::fromLatin1("payload"));
    std::optional<QString> chat;
    if (payload.typeId() == QMetaType::QString && !payload.toString().isEmpty())
        chat = payload.toString();
    co_return chat;
}

QCoro::Task<void> Toasts::showNewMessage(QString chatId)
{
    QVariantMap notification;
    notification.insert(QString::fromLatin1("title"), newMessageTitle());
    notification.insert(QString::fromLatin1("body"), QString());
    notification.insert(QString::fromLatin1("actionLabel"), openChatLabel());
    // The host returns this value with the click, which is how the tap handler learns the chat.
    notification.insert(QString::fromLatin1("payload"), chatId);
    const QString channel = channelName();
    const QString method = QString::fromLatin1("show");
    const QVariant arguments(notification);
    try {
        // Inside the try block, so a failed set-up also drops the notification and "show" is not
        // called.
        co_await ensureInitialised();
        QCoro::Task<QVariant> call = m_channels.invokeMethod(channel, method, arguments);
        co_await std::move(call);
    } catch (...) {
        // Dropped: a notification is a hint, and the chat list still shows the message.
    }
}

} // namespace kiveta

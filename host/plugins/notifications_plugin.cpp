/*
 * Connects the notification channel to one DesktopNotifications object that is made on demand.
 * Both public overloads differ only in the factory they pass to registerWith, which wraps it so
 * that the new object belongs to the engine and its clicks are told to the application side. The
 * method handler shares the holder of that object, and "show" suspends until the service's answer
 * is in.
 */
#include "host/plugins/notifications_plugin.h"

#include "host/linux/desktop_notifications.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace kiveta::host {

namespace {

// Built on the first call, so the session bus is not touched while the program starts.
struct LazyNotifications
{
    std::function<DesktopNotifications *()> make;
    // Becomes null when the object is destroyed, for instance with its parent, so get() does not
    // return a stale pointer.
    QPointer<DesktopNotifications> instance;

    DesktopNotifications *get()
    {
        if (!instance)
            instance = make();
        return instance;
    }
};

void registerWith(engine::PluginRegistrar registrar, std::function<DesktopNotifications *()> make)
{
    const QString channel = QString::fromLatin1(kNotificationChannel);
    const QString applicationSide = engine::applicationChannel(channel);
    QPointer<engine::Engine> engine(registrar.engine());
    auto notifications = std::make_shared<LazyNotifications>();
    notifications->make = [make = std::move(make), engine, applicationSide] {
        DesktopNotifications *made = make();
        // The engine owns the object from here on; nothing else deletes it. As the context of the
        // connection below it also ends the forwarding of clicks when it goes.
        made->setParent(engine);
        QObject::connect(made, &DesktopNotifications::activated, engine,
                         [engine, applicationSide](const QString &payload) {
                             engine->channels().tell(applicationSide, QStringLiteral("tapped"),
                                                     payload);
                         });
        return made;
    };
    registrar.setMethodHandler(
        channel,
        [channel, notifications](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (method == QStringLiteral("initialize")) {
                // Makes the object if there is none yet; repeating "initialize", or calling "show"
                // first, does not make a second one.
                notifications->get();
                co_return true;
            }
            if (method != QStringLiteral("show"))
                throw engine::MissingPluginException(channel, method);
            // A field that is missing, or arguments that are no map, give empty strings here
            // rather than an error.
            const QVariantMap fields = arguments.toMap();
            Notification notification;
            notification.title = fields.value(QStringLiteral("title")).toString();
            notification.body = fields.value(QStringLiteral("body")).toString();
            notification.actionLabel = fields.value(QStringLiteral("actionLabel")).toString();
            notification.payload = fields.value(QStringLiteral("payload")).toString();
            QCoro::Task<uint> shown = notifications->get()->show(std::move(notification));
            const uint id = co_await std::move(shown);
            co_return id;
        });
}

} // namespace

void registerNotificationsPlugin(engine::PluginRegistrar registrar)
{
    // sessionBus() stands inside the lambda so that it is called with the first request and not at
    // registration.
    registerWith(std::move(registrar),
                 [] { return new DesktopNotifications(QDBusConnection::sessionBus()); });
}

void registerNotificationsPlugin(engine::PluginRegistrar registrar, QDBusConnection bus,
                                 std::chrono::milliseconds callTimeout)
{
    registerWith(std::move(registrar),
                 [bus, callTimeout] { return new DesktopNotifications(bus, callTimeout); });
}

} // namespace kiveta::host

/*
 * Sends a Notify call over D-Bus, waits for the reply without blocking, and turns a later click
 * into a signal carrying the payload. `show` subscribes before its first call goes out, so the
 * connection is listening before an id exists. The id from the reply becomes both the key of the
 * payload and the id the next Notify asks to replace. The two slots look ids up in that same
 * state.
 */
#include "host/linux/desktop_notifications.h"

#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace kiveta::host {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus,
                                           std::chrono::milliseconds callTimeout, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_callTimeout(callTimeout)
{}

void DesktopNotifications::subscribe()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    // No sender name: naming the service would make the connection look up its owner with a
    // blocking call. The ids tell this program's notifications from others'.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

QCoro::Task<uint> DesktopNotifications::show(Notification notification)
{
    subscribe();
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kiveta"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // Actions travel as a flat list of key and label pairs; the key comes back in ActionInvoked,
    // where `onActionInvoked` compares it.
    const QStringList actions{kDefaultAction, notification.actionLabel};
    call << QStringLiteral("Kiveta") << m_shownId << QString() << notification.title
         << notification.body << actions << hints << -1;
    // The watcher belongs to this call alone: the bus ends the wait at the time-out even when
    // this object has gone meanwhile.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(
        m_bus.asyncCall(call, static_cast<int>(m_callTimeout.count())));
    // The coroutine can outlive this object, so after the wait members are reached only behind
    // this guard.
    QPointer<DesktopNotifications> self(this);
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError())
        throw NotificationError(reply.error().message().toStdString());
    const uint id = reply.value();
    if (self) {
        // The old entry goes first: a service that replaces in place answers with the same id, say
        // 41 for 41, and removing afterwards would drop the new payload.
        m_payloads.remove(m_shownId);
        m_shownId = id;
        m_payloads.insert(id, notification.payload);
    }
    co_return id;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto it = m_payloads.constFind(id);
    if (it == m_payloads.constEnd() || action != kDefaultAction)
        return;
    emit activated(*it);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    m_payloads.remove(id);
    // With 0 the next Notify opens a new notification instead of naming one that is gone. The
    // close of an older id leaves the current one alone.
    if (id == m_shownId)
        m_shownId = 0;
}

} // namespace kiveta::host

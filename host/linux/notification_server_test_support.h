/*
 * Claims the notification service's name on the bus and exports this object's slots, so that calls
 * to that name and path land in `Notify`. A test calls `start` first, sets `answer` and `lateBy`
 * before the program makes its call, and then reads `calls` and `ids`, which grow in step: the
 * same index in both belongs to the same call. `click` and `close` broadcast signals for whatever
 * id they are given, known or not.
 */
#pragma once
// A stand-in for the desktop's notification service on the test's own session bus, on a
// connection of its own: it records every Notify call and answers at once, late, or never, and
// reports clicks as the service does.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <chrono>

namespace kiveta::testing {

class NotificationServerStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    enum class Answer { now, late, never };

    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    static QString service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString path() { return QStringLiteral("/org/freedesktop/Notifications"); }

    // Qt finds connections by name, so a second instance alive at the same time would share this
    // connection and lose it with the first.
    NotificationServerStandIn()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("notification-stand-in")))
    {}

    ~NotificationServerStandIn() override
    {
        m_bus.unregisterObject(path());
        m_bus.unregisterService(service());
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-stand-in"));
    }

    // False when the bus is not the tests' own (a desktop's service holds the name).
    bool start()
    {
        return m_bus.isConnected() && m_bus.registerService(service()) &&
               m_bus.registerObject(path(), this, QDBusConnection::ExportAllSlots);
    }

    void click(uint id, const QString &action = QStringLiteral("default"))
    {
        // `service()` also fills the interface argument, as the two names are the same text.
        QDBusMessage signal =
            QDBusMessage::createSignal(path(), service(), QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_bus.send(signal);
    }

    void close(uint id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(path(), service(), QStringLiteral("NotificationClosed"));
        signal << id << 2u;
        m_bus.send(signal);
    }

    Answer answer = Answer::now;
    std::chrono::milliseconds lateBy{200};
    QList<Call> calls;
    QList<uint> ids;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
        // A replacing call keeps its id: a first call with 0 gets 41, a second one replacing 41
        // gets 41 again, and a second one with 0 would get 42.
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        ids.append(id);
        if (answer == Answer::now)
            return id;
        // Stops Qt from sending the slot's return value, so the 0 below never reaches the caller.
        // For `never` nothing else is sent, and the caller runs into its own time-out.
        setDelayedReply(true);
        if (answer == Answer::late) {
            QTimer::singleShot(
                lateBy, this,
                [bus = m_bus, reply = message().createReply(id)]() mutable { bus.send(reply); });
        }
        return 0;
    }

    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

    void CloseNotification(uint id) { close(id); }

private:
    QDBusConnection m_bus;
    uint m_nextId = 41;
};

} // namespace kiveta::testing

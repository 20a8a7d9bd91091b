#pragma once
// The desktop's notifications over org.freedesktop.Notifications. Every call is asynchronous and
// bounded by a short time-out, so a missing or unresponsive notification service never holds up
// the program; a click on a notification reports the payload it was shown with.

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace kiveta::host {

class NotificationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Notification
{
    QString title;
    QString body;
    // The label of the action a click runs, read out by screen readers.
    QString actionLabel;
    // Handed back by `activated` when the notification is clicked.
    QString payload;
};

class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCallTimeout{1500};

    explicit DesktopNotifications(QDBusConnection bus,
                                  std::chrono::milliseconds callTimeout = kCallTimeout,
                                  QObject *parent = nullptr);

    // Shows the notification in place of the one shown before it (one at a time, so a run of
    // messages never piles up notifications) and completes with the service's id. Throws
    // NotificationError when the service is absent, refuses, or does not answer in time.
    QCoro::Task<uint> show(Notification notification);

signals:
    void activated(const QString &payload);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void subscribe();

    QDBusConnection m_bus;
    std::chrono::milliseconds m_callTimeout;
    bool m_subscribed = false;
    uint m_shownId = 0;
    QHash<uint, QString> m_payloads;
};

} // namespace kiveta::host

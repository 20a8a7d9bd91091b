/*
 * Plays the desktop's part in tray tests over two separate connections to the session bus. The
 * watcher's connection is used on the watcher's own thread, where calls are posted and waited for;
 * its item list is shared with the caller's thread under a mutex. The panel half sends its calls
 * over m_calls and keeps the caller's events running until the answer is in, as the item may have
 * to answer from that same thread. A failed call comes back as nullopt or false.
 */
#include "host/linux/stand_in_tray_host_test_support.h"

#include "app/testing/run_task.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutexLocker>

namespace kiveta::host::testing {

namespace {
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
} // namespace

class WatcherObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&mutex);
        return registered;
    }

    mutable QMutex mutex;
    // Written on the watcher's thread and read from the caller's, so both lock mutex. Nothing
    // empties it: an item that registers again after leave() and arrive() is listed twice.
    QStringList registered;
    std::unique_ptr<QDBusConnection> connection;

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        QMutexLocker lock(&mutex);
        registered.append(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}
};

namespace {

// Sends a call and lets the UI thread run until its answer is in.
std::optional<QDBusMessage> callAndWait(QDBusConnection &connection, const QDBusMessage &call)
{
    // After 5000 ms without an answer the call finishes with an error message, which the type
    // check below turns into nullopt.
    QDBusPendingCall pending = connection.asyncCall(call, 5000);
    if (!kiveta::testing::waitUntil([&] { return pending.isFinished(); }))
        return std::nullopt;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

// The answer to a property Get carries its value inside a variant, which may hold another:
// QDBusVariant(QDBusVariant("x")) gives "x". A value that is not wrapped, even an invalid one,
// comes back as it is.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

StandInTrayHost::StandInTrayHost()
    : m_calls(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("stand-in-tray-panel")))
{
    m_thread.start();
    m_watcher = new WatcherObject;
    m_watcher->moveToThread(&m_thread);
    // Opens the connection on the watcher's thread. Since the call blocks, the object is already
    // exported when the constructor returns, so whoever sees the name that arrive() takes also
    // finds the object behind it.
    QMetaObject::invokeMethod(
        m_watcher,
        [watcher = m_watcher] {
            watcher->connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
                QDBusConnection::SessionBus, QStringLiteral("stand-in-tray-watcher")));
            watcher->connection->registerObject(kWatcherPath, watcher,
                                                QDBusConnection::ExportAllContents);
        },
        Qt::BlockingQueuedConnection);
}

StandInTrayHost::~StandInTrayHost()
{
    leave();
    // Must come before quit(): a blocking call into a thread whose event loop has ended would not
    // return. The handle is dropped before disconnectFromBus because Qt keeps a connection open
    // while a QDBusConnection still refers to it.
    QMetaObject::invokeMethod(
        m_watcher,
        [watcher = m_watcher] {
            watcher->connection->unregisterObject(kWatcherPath);
            watcher->connection.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-tray-watcher"));
            delete watcher;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-tray-panel"));
}

bool StandInTrayHost::arrive()
{
    bool taken = false;
    QMetaObject::invokeMethod(
        m_watcher,
        [watcher = m_watcher, &taken] {
            // False when another connection already owns the name. The blocking call keeps taken
            // alive for the lambda.
            taken = watcher->connection->registerService(kWatcherName);
        },
        Qt::BlockingQueuedConnection);
    return taken;
}

void StandInTrayHost::leave()
{
    QMetaObject::invokeMethod(
        m_watcher, [watcher = m_watcher] { watcher->connection->unregisterService(kWatcherName); },
        Qt::BlockingQueuedConnection);
}

QStringList StandInTrayHost::registeredItems() const
{
    return m_watcher->items();
}

std::optional<QVariant> StandInTrayHost::itemProperty(const QString &item, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        item, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kItemInterface << name;
    const auto reply = callAndWait(m_calls, call);
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply->arguments().first());
}

std::optional<QString> StandInTrayHost::toolTip(const QString &item)
{
    const auto value = itemProperty(item, QStringLiteral("ToolTip"));
    if (!value)
        return std::nullopt;
    // (icon name, [(width, height, pixels)], title, text)
    const QDBusArgument tip = value->value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    // Reading moves a cursor through the message, so the icon name and the pixels have to be taken
    // too before the title can be reached. ("", [], "Kiveta", "on") gives "Kiveta".
    tip.beginStructure();
    tip >> iconName;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title;
}

std::optional<QByteArray> StandInTrayHost::iconPixels(const QString &item)
{
    const auto value = itemProperty(item, QStringLiteral("IconPixmap"));
    if (!value)
        return std::nullopt;
    const QDBusArgument icons = value->value<QDBusArgument>();
    QByteArray all;
    icons.beginArray();
    while (!icons.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        icons.beginStructure();
        icons >> width >> height >> pixels;
        icons.endStructure();
        // Only the bytes are joined: pictures of 16x16 and 22x22 at four bytes a pixel give 1024 +
        // 1936 = 2960 bytes. An empty list gives an empty array, not nullopt.
        all += pixels;
    }
    icons.endArray();
    return all;
}

bool StandInTrayHost::activate(const QString &item)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(item, kItemPath, kItemInterface, QStringLiteral("Activate"));
    // The x and y of the click on the screen. The return value only says that a normal reply came,
    // not what the item did.
    call << 0 << 0;
    return callAndWait(m_calls, call).has_value();
}

std::optional<QList<StandInMenuEntry>> StandInTrayHost::menu(const QString &item)
{
    const auto menuPath = itemProperty(item, QStringLiteral("Menu"));
    if (!menuPath)
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(item, menuPath->value<QDBusObjectPath>().path(),
                                       kMenuInterface, QStringLiteral("GetLayout"));
    // Parent 0 is the root of the menu, depth -1 asks for the whole tree and the empty list for
    // all properties.
    call << 0 << -1 << QStringList();
    const auto reply = callAndWait(m_calls, call);
    if (!reply || reply->arguments().size() < 2)
        return std::nullopt;
    // (revision, (id, properties, [children as variants of the same shape]))
    const QDBusArgument layout = reply->arguments().at(1).value<QDBusArgument>();
    int rootId = 0;
    QVariantMap rootProperties;
    QVariantList children;
    layout.beginStructure();
    layout >> rootId >> rootProperties >> children;
    layout.endStructure();
    QList<StandInMenuEntry> entries;
    for (const QVariant &child : children) {
        const QDBusArgument node = unwrap(child).value<QDBusArgument>();
        StandInMenuEntry entry;
        QVariantMap properties;
        QVariantList grandChildren;
        node.beginStructure();
        node >> entry.id >> properties >> grandChildren;
        node.endStructure();
        // dbusmenu may leave out a property that has its default value, so an ordinary entry can
        // come without a type. The missing value passes through unwrap and becomes an empty
        // string.
        entry.type = unwrap(properties.value(QStringLiteral("type"))).toString();
        entry.label = unwrap(properties.value(QStringLiteral("label"))).toString();
        entries.append(entry);
    }
    return entries;
}

bool StandInTrayHost::clickMenuEntry(const QString &item, int id)
{
    const auto menuPath = itemProperty(item, QStringLiteral("Menu"));
    if (!menuPath)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        item, menuPath->value<QDBusObjectPath>().path(), kMenuInterface, QStringLiteral("Event"));
    // The argument types must match the protocol: int, string, variant, unsigned int. Hence the
    // QDBusVariant around the data and 0u for the time stamp.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    return callAndWait(m_calls, call).has_value();
}

} // namespace kiveta::host::testing

#include "stand_in_tray_host_test_support.moc"

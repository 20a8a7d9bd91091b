#pragma once
// For tests: a desktop's tray host on the test's own session bus. Its watcher
// (org.kde.StatusNotifierWatcher) lives on a thread and a connection of its own, so it answers the
// blocking calls the toolkit makes from the UI thread, and records every item that registers. As
// the desktop's panel would, it reads an item's properties and menu and clicks them, with
// asynchronous calls that leave the UI thread free to answer.

#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <memory>
#include <optional>

namespace kiveta::host::testing {

class WatcherObject;

// One entry of an item's menu as the panel sees it.
struct StandInMenuEntry
{
    int id = 0;
    QString type;
    QString label;
};

class StandInTrayHost
{
public:
    StandInTrayHost();
    ~StandInTrayHost();

    // Takes or gives up the watcher's name: a tray host that starts or goes away.
    bool arrive();
    void leave();

    // The bus names of the items that registered, in order.
    QStringList registeredItems() const;

    std::optional<QVariant> itemProperty(const QString &item, const QString &name);
    // The title of the item's tooltip.
    std::optional<QString> toolTip(const QString &item);
    // The pixels of every size of the item's icon, one after another: what the panel paints.
    std::optional<QByteArray> iconPixels(const QString &item);
    // Left click on the icon.
    bool activate(const QString &item);
    // The item's menu, top level, in order.
    std::optional<QList<StandInMenuEntry>> menu(const QString &item);
    bool clickMenuEntry(const QString &item, int id);

private:
    QThread m_thread;
    WatcherObject *m_watcher = nullptr;
    QDBusConnection m_calls;
};

} // namespace kiveta::host::testing

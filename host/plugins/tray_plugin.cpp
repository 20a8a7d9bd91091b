/*
 * Ties a SystemTray to two channels: calls from the application become operations on the tray, and
 * the tray's signals go back as events. The handlers hold the tray through a QPointer, so they
 * find null once it has been deleted. Icon, tooltip and menu may be set before the first frame,
 * since only the showing waits for it.
 */
#include "host/plugins/tray_plugin.h"

#include "host/host_window.h"
#include "host/linux/system_tray.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace kiveta::host {

namespace {

const QString &trayEventsChannel()
{
    static const QString channel = QStringLiteral("kiveta/tray_events");
    return channel;
}

// An argument that is no list gives an empty menu. An item without a field gets an empty string
// for it and keeps its place, so [{key: open, label: Open}, {}] gives two entries, the second with
// an empty key.
QList<SystemTray::MenuEntry> menuEntries(const QVariant &arguments)
{
    QList<SystemTray::MenuEntry> entries;
    for (const QVariant &item : arguments.toList()) {
        const QVariantMap entry = item.toMap();
        entries.append({entry.value(QStringLiteral("key")).toString(),
                        entry.value(QStringLiteral("label")).toString()});
    }
    return entries;
}

} // namespace

void registerTrayPlugin(engine::PluginRegistrar registrar, HostWindow &window)
{
    engine::Engine *engine = registrar.engine();
    QPointer<SystemTray> tray(new SystemTray(&window));
    // Asks the tray anew at each call, since availability can change while the program runs; a
    // deleted tray counts as unavailable.
    window.setTrayCheck([tray] { return tray && tray->isAvailable(); });
    // A turn after the first frame, so the tray service's round trips never hold up its showing.
    engine->view()->addNextFrameCallback([tray] {
        // The tray is also the timer's context: if it is deleted before the timer fires, the inner
        // lambda, which tests nothing, does not run.
        if (tray)
            QTimer::singleShot(0, tray.data(), [tray] { tray->show(); });
    });
    // The engine is captured as a bare pointer, so it must outlive the tray's signals.
    QObject::connect(tray, &SystemTray::clicked, tray, [engine] {
        engine->channels().tell(trayEventsChannel(), QStringLiteral("iconClicked"));
    });
    QObject::connect(tray, &SystemTray::menuItemClicked, tray, [engine](const QString &key) {
        engine->channels().tell(trayEventsChannel(), QStringLiteral("menuItemClicked"), key);
    });

    const QString channel = QStringLiteral("kiveta/tray");
    const QString dataFolder = engine->dataFolder();
    registrar.setMethodHandler(
        channel,
        [tray, channel, dataFolder](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (!tray)
                throw engine::MissingPluginException(channel, method);
            if (method == QStringLiteral("setIcon"))
                tray->setIcon(QDir(dataFolder).filePath(arguments.toString()));
            else if (method == QStringLiteral("setToolTip"))
                tray->setToolTip(arguments.toString());
            else if (method == QStringLiteral("setContextMenu"))
                tray->setMenu(menuEntries(arguments));
            else if (method == QStringLiteral("destroy"))
                tray->destroy();
            else
                throw engine::MissingPluginException(channel, method);
            co_return true;
        });
}

} // namespace kiveta::host

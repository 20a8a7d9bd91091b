/*
 * Translates calls on the window channel into calls on the HostWindow, one branch for each method,
 * and answers true once the window's method has returned. The window is held through a QPointer,
 * so a call after its deletion fails as a missing plugin, just as an unknown method does.
 */
#include "host/plugins/window_plugin.h"

#include "host/host_window.h"

#include <QPointer>
#include <QVariantMap>

namespace kiveta::host {

void registerWindowPlugin(engine::PluginRegistrar registrar, HostWindow &window)
{
    QPointer<HostWindow> target(&window);
    const QString channel = QStringLiteral("kiveta/window");
    registrar.setMethodHandler(channel, [target, channel](QString method, QVariant arguments)
                                            -> QCoro::Task<QVariant> {
        if (!target)
            throw engine::MissingPluginException(channel, method);
        // Needs no work: a live window is all the readiness there is to report.
        if (method == QStringLiteral("ensureInitialized"))
            co_return true;
        if (method == QStringLiteral("setMinimumSize")) {
            // A side left out of the map reads as 0, so {"width": 400} gives QSize(400, 0).
            const QVariantMap size = arguments.toMap();
            target->setMinimumWindowSize(QSize(size.value(QStringLiteral("width")).toInt(),
                                               size.value(QStringLiteral("height")).toInt()));
            co_return true;
        }
        if (method == QStringLiteral("show")) {
            target->bringToFront();
            co_return true;
        }
        if (method == QStringLiteral("setPreventClose")) {
            // A call without an argument converts to false and so turns the hiding off.
            target->setCloseToTray(arguments.toBool());
            co_return true;
        }
        if (method == QStringLiteral("destroy")) {
            target->closeAndQuit();
            co_return true;
        }
        throw engine::MissingPluginException(channel, method);
    });
}

} // namespace kiveta::host

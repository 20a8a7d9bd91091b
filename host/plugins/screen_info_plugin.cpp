/*
 * Serves the screen channel by handing the desktop query to QtConcurrent and suspending the
 * handler's coroutine until the result is back.
 */
#include "host/plugins/screen_info_plugin.h"

#include "host/linux/desktop_color_scheme.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace kiveta::host {

void registerScreenInfoPlugin(engine::PluginRegistrar registrar)
{
    const QString channel = QStringLiteral("kiveta/screen_info");
    registrar.setMethodHandler(channel,
                               [channel](QString method, QVariant) -> QCoro::Task<QVariant> {
                                   // Tested before anything is queued, so an unknown method costs
                                   // no pool thread.
                                   if (method != QStringLiteral("prefersDark"))
                                       throw engine::MissingPluginException(channel, method);
                                   // Held as a local, so the future lives in the coroutine's frame
                                   // across the suspension.
                                   QFuture<bool> read = QtConcurrent::run(&desktopPrefersDark);
                                   const bool dark = co_await read;
                                   co_return dark;
                               });
}

} // namespace kiveta::host

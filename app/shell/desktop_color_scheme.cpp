/*
 * Asks the host's plugin for the desktop's preference and turns a missing plugin into light.
 */
#include "app/shell/desktop_color_scheme.h"

#include "engine/method_channel.h"

namespace kiveta {

QCoro::Task<bool> desktopPrefersDark(engine::MethodChannels &channels)
{
    const QString channel = QStringLiteral("kiveta/screen_info");
    const QString method = QStringLiteral("prefersDark");
    bool dark = false;
    try {
        QCoro::Task<QVariant> answer = channels.invokeMethod(channel, method, QVariant());
        // Only a missing plugin is caught below; any other failure reaches the caller. An empty
        // answer converts to false, hence light.
        const QVariant value = co_await std::move(answer);
        dark = value.toBool();
    } catch (const engine::MissingPluginException &) {
        // A host that cannot tell: the default scheme, light.
    }
    co_return dark;
}

} // namespace kiveta

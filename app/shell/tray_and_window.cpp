#include "app/shell/tray_and_window.h"

#include "engine/method_channel.h"

#include <QVariantMap>

namespace kiveta {

namespace {
bool g_trayReady = false;

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}
} // namespace

bool trayReady()
{
    return g_trayReady;
}

QCoro::Task<void> setUpTrayAndWindow(engine::MethodChannels &channels)
{
    if (g_trayReady)
        co_return;
    try {
        // Plain conversions here: string literal macros do not survive this compiler's coroutine
        // transformation.
        const QString window = text(kWindowChannel);
        const QString tray = text(kTrayChannel);
        co_await channels.invokeMethod(window, text("ensureInitialized"));
        QVariantMap minimum;
        minimum.insert(text("width"), 480);
        minimum.insert(text("height"), 600);
        co_await channels.invokeMethod(window, text("setMinimumSize"), minimum);
        co_await channels.invokeMethod(tray, text("setIcon"), text("assets/tray/tray.png"));
        co_await channels.invokeMethod(tray, text("setToolTip"), text("Kiveta"));
        co_await channels.invokeMethod(window, text("setPreventClose"), true);
        g_trayReady = true;
    } catch (...) {
        // Without a tray the window simply closes as usual.
    }
}

} // namespace kiveta

/*
 * Sets up the window and tray through a fixed sequence of host calls, then listens for tray clicks
 * and lets the unread marker follow its observable. The listener and marker come only after the
 * whole sequence has succeeded, so a failure at any call leaves neither behind. Clicks come back
 * through a channel handler that shows the window or quits. The free functions at the end share
 * one object for the process, made on first use and never deleted.
 */
#include "app/shell/tray_and_window.h"

#include "app/core/guarded_task.h"
#include "app/core/observable.h"
#include "app/core/tray_unread_marker.h"
#include "app/shell/tray_unread_state.h"
#include "engine/method_channel.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <exception>

namespace kiveta {

namespace {

// Plain conversions throughout: string literal macros do not survive this compiler's coroutine
// transformation.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QVariantMap menuItem(const char *key, const QString &label)
{
    QVariantMap item;
    item.insert(text("key"), text(key));
    item.insert(text("label"), label);
    return item;
}

// The empty map between the two items has neither key nor label, so no click on it can match the
// open or quit key.
QVariantList trayMenu()
{
    return {menuItem(kTrayOpenKey, QString::fromUtf8("Открыть Kiveta")), QVariantMap(),
            menuItem(kTrayQuitKey, QString::fromUtf8("Выйти"))};
}

// Drops the host's answer; a failed call leaves as an exception, which is what ends the set-up at
// the first refusal.
QCoro::Task<void> invoke(engine::MethodChannels &channels, const char *channel, const char *method,
                         QVariant arguments = QVariant())
{
    QCoro::Task<QVariant> call = channels.invokeMethod(text(channel), text(method), arguments);
    co_await std::move(call);
}

// Lives as long as the process: it must never outlive the engine's channels in a destructor run
// at exit.
TrayAndWindow *g_trayAndWindow = nullptr;

// The channels count only on the first call. Later calls get the existing object, whatever
// channels they pass.
TrayAndWindow &processTrayAndWindow(engine::MethodChannels &channels)
{
    if (!g_trayAndWindow)
        g_trayAndWindow = new TrayAndWindow(channels, trayUnreadMarker());
    return *g_trayAndWindow;
}

} // namespace

TrayAndWindow::TrayAndWindow(engine::MethodChannels &channels, Observable<bool> &unreadWanted,
                             std::chrono::milliseconds unreadResetDelay, QObject *parent)
    : QObject(parent)
    , m_channels(channels)
    , m_unreadWanted(unreadWanted)
    , m_unreadResetDelay(unreadResetDelay)
{}

TrayAndWindow::~TrayAndWindow()
{
    // The handler belongs to a completed set-up; an empty one takes it off the channel, so no
    // click is sent to a destroyed object.
    if (m_ready)
        m_channels.setHandler(text(kTrayEventsChannel), {});
}

QCoro::Task<void> TrayAndWindow::setUp()
{
    if (m_started)
        co_return;
    // Set before the first await, so a call made while the set-up is still running returns at once
    // too. It stays set after a failure, so there is no second attempt; callers learn the outcome
    // from ready().
    m_started = true;
    try {
        co_await runSetUp();
    } catch (...) {
        // Without a tray the window simply closes as usual.
        co_return;
    }
    listenToTray();
    m_unread = std::make_unique<TrayUnreadState>(m_channels, m_unreadResetDelay);
    m_unread->follow(m_unreadWanted);
    m_ready = true;
}

QCoro::Task<void> TrayAndWindow::runSetUp()
{
    co_await invoke(m_channels, kWindowChannel, "ensureInitialized");
    QVariantMap minimum;
    minimum.insert(text("width"), 480);
    minimum.insert(text("height"), 600);
    co_await invoke(m_channels, kWindowChannel, "setMinimumSize", minimum);
    co_await invoke(m_channels, kTrayChannel, "setIcon", text(kTrayPicture));
    co_await invoke(m_channels, kTrayChannel, "setToolTip", text("Kiveta"));
    co_await invoke(m_channels, kTrayChannel, "setContextMenu", trayMenu());
    // Comes last, when icon and menu are in place. Intercepting the close any earlier could hide
    // the window with no tray to bring it back.
    co_await invoke(m_channels, kWindowChannel, "setPreventClose", true);
}

void TrayAndWindow::listenToTray()
{
    // The channel keeps the handler apart from this object; the guarded pointer turns null once
    // the object is destroyed, and a click then answers false.
    QPointer<TrayAndWindow> self(this);
    m_channels.setHandler(text(kTrayEventsChannel),
                          [self](QString method, QVariant argument) -> QCoro::Task<QVariant> {
                              if (!self)
                                  co_return false;
                              // An icon click or the menu key "open" shows the window. A key that
                              // matches neither entry, such as "settings", leaves both flags false
                              // and does nothing.
                              const bool open = method == text("iconClicked") ||
                                                (method == text("menuItemClicked") &&
                                                 argument.toString() == text(kTrayOpenKey));
                              const bool quit = method == text("menuItemClicked") &&
                                                argument.toString() == text(kTrayQuitKey);
                              // Showing is awaited before the click is answered. Quitting is
                              // spawned, so the answer does not wait for the window to be
                              // destroyed, and a failure stays with the guarded task.
                              if (open)
                                  co_await self->showMainWindow();
                              else if (quit)
                                  spawnGuarded(self->quit());
                              co_return open || quit;
                          });
}

QCoro::Task<void> TrayAndWindow::showMainWindow()
{
    try {
        co_await invoke(m_channels, kWindowChannel, "show");
    } catch (...) {
        // The window stays as it is; nothing else can show it.
    }
}

QCoro::Task<void> TrayAndWindow::quit()
{
    // A step's failure is kept here and rethrown at the end, so that the remaining steps still
    // run.
    std::exception_ptr failure;
    try {
        co_await invoke(m_channels, kTrayChannel, "destroy");
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await invoke(m_channels, kWindowChannel, "setPreventClose", false);
    } catch (...) {
        // Keeps the first failure: if both steps are refused, the caller gets the tray's.
        if (!failure)
            failure = std::current_exception();
    }
    // Not caught, so a refusal here leaves at once, ahead of any failure kept above.
    co_await invoke(m_channels, kWindowChannel, "destroy");
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> setUpTrayAndWindow(engine::MethodChannels &channels)
{
    co_await processTrayAndWindow(channels).setUp();
}

bool trayReady()
{
    // Only looks and never creates the object: false before first use, while the set-up runs and
    // after it failed.
    return g_trayAndWindow && g_trayAndWindow->ready();
}

QCoro::Task<void> showMainWindow(engine::MethodChannels &channels)
{
    // Needs no set-up: the object is made if necessary, and the window can be shown without a
    // tray.
    co_await processTrayAndWindow(channels).showMainWindow();
}

} // namespace kiveta

#include "host/host_window.h"

#include "engine/engine.h"
#include "host/window_geometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace kiveta::host {

HostWindow::HostWindow(engine::Engine &engine, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kiveta"));
    // Logical pixels: Qt scales them to the screen's DPI.
    setGeometry(initialWindowGeometry(availableArea(), QSize(0, 0)));
    setCentralWidget(engine.view());
    engine.view()->addNextFrameCallback([this] { showNormal(); });
}

void HostWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void HostWindow::setMinimumWindowSize(QSize minimum)
{
    const QRect available = availableArea();
    setMinimumSize(fittedMinimumSize(minimum, available));
    if (!isVisible())
        setGeometry(initialWindowGeometry(available, minimum));
}

void HostWindow::closeAndQuit()
{
    m_closeToTray = false;
    close();
    // Also when another top-level window (a message box) is still open; queued, so the caller's
    // reply goes out first.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Without a tray to come back from, a hidden window could never be reached again.
    if (m_closeToTray && m_trayAvailable && m_trayAvailable()) {
        event->ignore();
        hide();
        return;
    }
    QMainWindow::closeEvent(event);
}

QRect HostWindow::availableArea() const
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kPreferredWindowSize);
}

} // namespace kiveta::host

#include "host/host_window.h"

#include "engine/engine.h"

namespace kiveta::host {

HostWindow::HostWindow(engine::Engine &engine, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kiveta"));
    // Logical pixels: Qt scales them to the screen's DPI.
    setGeometry(kInitialGeometry);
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

} // namespace kiveta::host

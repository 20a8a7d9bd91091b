#pragma once
// The main window: titled "Kiveta", hidden until the engine has drawn its first frame, with the
// engine's view as its content. It first opens centred on the screen under the pointer, at a size
// that fits that screen's available area. While the application asks for it and a tray can bring
// it back, closing the window only hides it; otherwise closing ends the program.

#include <QMainWindow>

#include <functional>

namespace kiveta::engine {
class Engine;
}

namespace kiveta::host {

class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit HostWindow(engine::Engine &engine, QWidget *parent = nullptr);
    // Shows, restores and raises the window (a second start asks for this).
    void bringToFront();
    // The smallest size the application's screens are laid out for, cut to the screen where it
    // does not fit; before the first showing the first geometry is placed again for it.
    void setMinimumWindowSize(QSize minimum);
    // Whether the desktop's tray can show the window again, asked at each close request.
    void setTrayCheck(std::function<bool()> trayAvailable)
    {
        m_trayAvailable = std::move(trayAvailable);
    }
    void setCloseToTray(bool hide) { m_closeToTray = hide; }
    // Closes the window whatever was asked before and ends the program.
    void closeAndQuit();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QRect availableArea() const;

    std::function<bool()> m_trayAvailable;
    bool m_closeToTray = false;
};

} // namespace kiveta::host

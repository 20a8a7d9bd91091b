#pragma once
// The main window: titled "Kiveta", hidden until the engine has drawn its first frame, with the
// engine's view as its content. It first opens centred on the screen under the pointer, at a size
// that fits that screen's available area.

#include <QMainWindow>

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

private:
    QRect availableArea() const;
};

} // namespace kiveta::host

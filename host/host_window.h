#pragma once
// The main window: titled "Kiveta", 1280 x 720 logical pixels at (10, 10), hidden until the
// engine has drawn its first frame, with the engine's view as its content.

#include <QMainWindow>

namespace kiveta::engine {
class Engine;
}

namespace kiveta::host {

class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QRect kInitialGeometry{10, 10, 1280, 720};

    explicit HostWindow(engine::Engine &engine, QWidget *parent = nullptr);
    // Shows, restores and raises the window (a second start asks for this).
    void bringToFront();
};

} // namespace kiveta::host

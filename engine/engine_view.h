#pragma once
// The view widget the host embeds: it holds the application's root widget and reports drawn
// frames, so the host can keep its window hidden until the first frame is ready.

#include "engine/engine_export.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace kiveta::engine {

class KIVETA_ENGINE_API EngineView : public QWidget
{
    Q_OBJECT
public:
    explicit EngineView(QWidget *parent = nullptr);

    // Replaces the root widget; the view owns it.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return m_root; }

    // Runs once after the next frame has been drawn.
    void addNextFrameCallback(std::function<void()> callback);
    // Draws a frame soon: on screen when the view is visible, off screen while it is hidden.
    void scheduleFrame();
    int framesDrawn() const { return m_framesDrawn; }
    // Has a pool thread allocate the image the next hidden frame is drawn into, at the size the
    // window will show, and touch its memory, so the first frame does not pay for fresh pages;
    // meant for the time the application still waits for its start tasks.
    void prepareHiddenFrame();

signals:
    void frameDrawn();

protected:
    bool event(QEvent *event) override;

private:
    struct PreparedCanvas;
    QSize hiddenFrameSize();
    QImage takeCanvas(QSize size);
    void drawHiddenFrame();
    void finishFrame();

    QPointer<QWidget> m_root;
    std::shared_ptr<PreparedCanvas> m_canvas;
    std::vector<std::function<void()>> m_nextFrame;
    bool m_frameQueued = false;
    bool m_finishQueued = false;
    int m_framesDrawn = 0;
};

} // namespace kiveta::engine

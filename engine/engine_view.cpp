#include "engine/engine_view.h"

#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

namespace kiveta::engine {

EngineView::EngineView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

void EngineView::setRootWidget(QWidget *root)
{
    if (m_root == root)
        return;
    if (m_root)
        m_root->deleteLater();
    m_root = root;
    if (root) {
        layout()->addWidget(root);
        setFocusProxy(root);
    }
    scheduleFrame();
}

void EngineView::addNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame.push_back(std::move(callback));
}

void EngineView::scheduleFrame()
{
    // Until the application gives a root there is nothing to draw.
    if (!m_root)
        return;
    if (isVisible()) {
        update();
        return;
    }
    if (m_frameQueued)
        return;
    m_frameQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_frameQueued = false;
        if (isVisible())
            update();
        else
            drawHiddenFrame();
    });
}

void EngineView::drawHiddenFrame()
{
    // A hidden window is never painted by the window system, so the first frame is drawn into
    // an image: layouts, fonts and styles are then ready when the window appears. The window's
    // own layout is not run while it is hidden; running it gives the view the size it will be
    // shown at.
    if (QLayout *windowLayout = window()->layout())
        windowLayout->activate();
    ensurePolished();
    if (layout())
        layout()->activate();
    const qreal ratio = devicePixelRatioF();
    QImage frame((size() * ratio), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(palette().color(QPalette::Window));
    render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    finishFrame();
}

bool EngineView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && m_root && !m_finishQueued) {
        // Children paint after their parent in the same pass; finish once the pass is over.
        m_finishQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_finishQueued = false;
            finishFrame();
        });
    }
    return handled;
}

void EngineView::finishFrame()
{
    ++m_framesDrawn;
    auto callbacks = std::move(m_nextFrame);
    m_nextFrame.clear();
    for (auto &callback : callbacks)
        callback();
    emit frameDrawn();
}

} // namespace kiveta::engine

#include "engine/engine_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <utility>

namespace kiveta::engine {

namespace {

constexpr QImage::Format kFrameFormat = QImage::Format_ARGB32_Premultiplied;

QEvent::Type drawFrameEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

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
    // Ahead of what is already queued (replies that came in while the root was built): the screen
    // is drawn before the application goes on with them.
    QCoreApplication::postEvent(this, new QEvent(drawFrameEvent()), Qt::HighEventPriority);
}

QSize EngineView::hiddenFrameSize()
{
    // The window's own layout is not run while it is hidden; running it gives the view the size
    // it will be shown at. A hidden window tells its layout nothing of a resize, so the layout
    // is run anew each time.
    if (QLayout *windowLayout = window()->layout()) {
        windowLayout->invalidate();
        windowLayout->activate();
    }
    return size() * devicePixelRatioF();
}

struct EngineView::PreparedCanvas
{
    std::mutex mutex;
    QImage image;
};

void EngineView::prepareHiddenFrame()
{
    if (isVisible())
        return;
    const QSize frameSize = hiddenFrameSize();
    auto canvas = std::make_shared<PreparedCanvas>();
    m_canvas = canvas;
    QThreadPool::globalInstance()->start([canvas, frameSize] {
        QImage image(frameSize, kFrameFormat);
        image.fill(Qt::transparent);
        std::lock_guard lock(canvas->mutex);
        canvas->image = std::move(image);
    });
}

QImage EngineView::takeCanvas(QSize size)
{
    // A canvas still being prepared, or prepared at another size (the window changed since), is
    // not waited for.
    if (const std::shared_ptr<PreparedCanvas> canvas = std::exchange(m_canvas, nullptr)) {
        std::lock_guard lock(canvas->mutex);
        if (canvas->image.size() == size)
            return std::move(canvas->image);
    }
    return QImage(size, kFrameFormat);
}

void EngineView::drawHiddenFrame()
{
    // A hidden window is never painted by the window system, so the first frame is drawn into
    // an image: layouts, fonts and styles are then ready when the window appears.
    const QSize frameSize = hiddenFrameSize();
    ensurePolished();
    if (layout())
        layout()->activate();
    QImage frame = takeCanvas(frameSize);
    frame.setDevicePixelRatio(devicePixelRatioF());
    frame.fill(palette().color(QPalette::Window));
    render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    finishFrame();
}

bool EngineView::event(QEvent *event)
{
    if (event->type() == drawFrameEvent()) {
        m_frameQueued = false;
        if (isVisible())
            update();
        else
            drawHiddenFrame();
        return true;
    }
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

/*
 * Turns pointer and touchpad events on the list's viewport into gesture steps, and a long enough
 * pull into one refresh. The event filter calls gestureStarted, dragged and gestureEnded; dragged
 * adds up the pull and starts a delay timer, the timer starts the hold animation, and the
 * animation's end starts the refresh coroutine. Whatever breaks the gesture goes through reset,
 * which stops both the timer and the animation. A refresh already running is not affected by
 * reset.
 */
#include "app/ui/widgets/pull_to_refresh.h"

#include "app/core/guarded_task.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/progress_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace kiveta {

namespace {

constexpr int kBarHeight = 3;
constexpr int kIndicatorSize = 36;
constexpr int kIndicatorOffset = 40;
constexpr double kIndicatorStroke = 2.5;
// A press that moved less than this is still a click.
constexpr qreal kClickSlop = 8;

// Holds no progress of its own: each paint asks the callback, so an update() is enough to show the
// current state, and a value of 0 leaves the bar invisible.
class HoldBar : public QWidget
{
public:
    HoldBar(std::function<qreal()> progress, QWidget *parent)
        : QWidget(parent)
        , m_progress(std::move(progress))
    {
        // The bar lies over the list's top edge, so presses there have to pass through to the
        // list.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("Держите, чтобы обновить"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal value = m_progress();
        if (value <= 0)
            return;
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        QColor track = colours.primary;
        track.setAlphaF(0.24f);
        painter.fillRect(rect(), track);
        painter.fillRect(QRectF(0, 0, width() * value, height()), colours.primary);
    }

private:
    std::function<qreal()> m_progress;
};

// The refresh indicator: a raised disc with the turning ring.
class Indicator : public QWidget
{
public:
    explicit Indicator(QWidget *parent)
        : QWidget(parent)
    {
        setAccessibleName(QStringLiteral("Список обновляется"));
        // The extra 4 px leave room around the disc: it spans 2 to 38 and its shadow, one pixel
        // lower, ends at 39 of 40.
        setFixedSize(kIndicatorSize + 4, kIndicatorSize + 4);
        auto *ring = new ProgressRing(kIndicatorSize / 2, kIndicatorStroke, this);
        ring->move((width() - ring->width()) / 2, (height() - ring->height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.shadow);
        painter.drawEllipse(QRectF(2, 3, kIndicatorSize, kIndicatorSize));
        painter.setBrush(colours.surface);
        painter.drawEllipse(QRectF(2, 2, kIndicatorSize, kIndicatorSize));
    }
};

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *child, Refresh onRefresh, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_onRefresh(std::move(onRefresh))
{
    child->setParent(this);
    m_hold = new QVariantAnimation(this);
    m_hold->setStartValue(0.0);
    m_hold->setEndValue(1.0);
    m_hold->setDuration(kHoldMs);
    m_bar = new HoldBar([this] { return holdProgress(); }, this);
    m_indicator = new Indicator(this);
    m_indicator->hide();
    connect(m_hold, &QVariantAnimation::valueChanged, m_bar, qOverload<>(&QWidget::update));
    // Reached only when the animation runs to its end; stop() halfway does not emit finished,
    // which is what makes cancelling work.
    connect(m_hold, &QVariantAnimation::finished, this, [this] {
        m_triggered = true;
        startRefresh();
        m_hold->setCurrentTime(0);
        m_bar->update();
    });
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldDelayMs);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { m_hold->start(); });
    // A scroll area receives its mouse and wheel input through the viewport, so the filter sits
    // there and not on the area itself.
    child->viewport()->installEventFilter(this);
}

// The animation is a child object and would outlive this class's own members, being deleted only
// in the base destructor. Stopping it and the timer here keeps them from firing into a
// half-destroyed widget.
PullToRefresh::~PullToRefresh()
{
    m_holdTimer.stop();
    m_hold->stop();
}

qreal PullToRefresh::holdProgress() const
{
    // Progress counts only while the animation runs, so both the delay before it and the time
    // after it read as 0.
    if (m_hold->state() != QAbstractAnimation::Running)
        return 0;
    return m_hold->currentValue().toReal();
}

void PullToRefresh::gestureStarted()
{
    // Each gesture refreshes at most once.
    m_triggered = false;
    reset();
}

void PullToRefresh::dragged(qreal overscroll)
{
    // Any step that is not a pull, even one of 0, discards the whole distance: after -60 and +5,
    // another full 100 is needed.
    if (overscroll >= 0) {
        reset();
        return;
    }
    m_pulled += -overscroll;
    // Steps of -60 and -40 reach 100 and start the timer. Further pulling neither restarts the
    // timer nor the animation, so the hold time runs from the moment the distance was reached.
    if (m_pulled >= kPullDistance && !m_triggered && m_hold->state() != QAbstractAnimation::Running &&
        !m_holdTimer.isActive())
        m_holdTimer.start();
}

void PullToRefresh::gestureEnded()
{
    reset();
}

void PullToRefresh::reset()
{
    m_pulled = 0;
    m_holdTimer.stop();
    if (m_hold->state() != QAbstractAnimation::Stopped || m_hold->currentTime() != 0) {
        m_hold->stop();
        m_hold->setCurrentTime(0);
    }
    m_bar->update();
}

void PullToRefresh::startRefresh()
{
    // A new gesture can complete its hold while the last refresh still runs; it is then dropped,
    // not queued.
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_indicator->show();
    m_indicator->raise();
    const QPointer<PullToRefresh> self(this);
    const Refresh refresh = m_onRefresh;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the first suspension. The copied
    // function also stays alive if the widget is deleted meanwhile.
    spawnGuarded(
        [](QPointer<PullToRefresh> self, Refresh refresh) -> QCoro::Task<void> {
            if (refresh)
                co_await refresh();
            // The widget may have been destroyed during the wait; the guarded pointer is then null
            // and no member may be touched.
            if (!self)
                co_return;
            self->m_refreshing = false;
            self->m_indicator->hide();
            // Comes after the flag is cleared, so a slot that asks refreshing() gets false.
            emit self->refreshFinished();
        }(self, refresh),
        CrashSource::widget);
}

bool PullToRefresh::atTop() const
{
    const QScrollBar *bar = m_child->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_child->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Whether a drag can pull is settled at the press; a list that reaches its top later in
        // the same drag does not start pulling.
        m_pointerGesture = mouse->button() == Qt::LeftButton && atTop();
        m_lastY = int(mouse->position().y());
        m_pointerPull = 0;
        if (m_pointerGesture)
            gestureStarted();
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pointerGesture || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int y = int(mouse->position().y());
        const int dy = y - m_lastY;
        m_lastY = y;
        if (dy == 0)
            break;
        // Moving down 10 px gives dy = 10 and an overscroll of -10, matching the sign dragged
        // expects.
        dragged(-dy);
        // This counter serves the click decision and differs from m_pulled: after 60 down and 10
        // up it is 50, while m_pulled is back at 0.
        m_pointerPull = std::max<qreal>(0, m_pointerPull + dy);
        // While it pulls, the list under the pointer does not follow it.
        if (m_pointerPull >= kClickSlop)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pointerGesture || mouse->button() != Qt::LeftButton)
            break;
        // Cleared before the substitute release is sent, because that event passes through this
        // filter again and must then reach the list.
        m_pointerGesture = false;
        gestureEnded();
        if (m_pointerPull < kClickSlop)
            break;
        // A pull is no click: the list gets its release away from every row.
        QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1, -1), mouse->globalPosition(),
                         mouse->button(), mouse->buttons(), mouse->modifiers());
        QApplication::sendEvent(m_child->viewport(), &away);
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        switch (wheel->phase()) {
        case Qt::ScrollBegin:
            if (atTop())
                gestureStarted();
            break;
        case Qt::ScrollUpdate:
            // A positive delta means the content moves down, which is a pull only at the top. The
            // event still goes on to the list in either case.
            if (wheel->pixelDelta().y() > 0 && atTop())
                dragged(-wheel->pixelDelta().y());
            else if (wheel->pixelDelta().y() < 0)
                reset();
            break;
        case Qt::ScrollEnd:
            gestureEnded();
            break;
        case Qt::NoScrollPhase:
        // Momentum arrives after the fingers have lifted, so it does not count as holding.
        case Qt::ScrollMomentum:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PullToRefresh::place()
{
    m_child->setGeometry(rect());
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    m_bar->raise();
    // Centres the indicator on y = 40: with a height of 40 its top is at 20. It is raised last, so
    // it lies above both the list and the bar.
    m_indicator->move((width() - m_indicator->width()) / 2,
                      kIndicatorOffset - m_indicator->height() / 2);
    m_indicator->raise();
}

} // namespace kiveta

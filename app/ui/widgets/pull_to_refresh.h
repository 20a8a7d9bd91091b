#pragma once
// Refreshes a scrolling list when the user pulls it down past its top and holds it there: after
// 100 px of pull and 300 ms, a thin bar along the list's top fills over a second, and when it is
// full the refresh runs once, its indicator turning until the refresh completes. Letting go or
// scrolling the other way first cancels. On the desktop the pull is a drag with the pointer
// pressed, or a touchpad's two-finger scroll, that starts with the list at its top; a wheel's
// clicks cannot be held and never pull.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace kiveta {

class PullToRefresh : public QWidget
{
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>()>;

    static constexpr qreal kPullDistance = 100;
    static constexpr int kHoldDelayMs = 300;
    static constexpr int kHoldMs = 1000;

    // Takes the child into itself.
    PullToRefresh(QAbstractScrollArea *child, Refresh onRefresh, QWidget *parent = nullptr);
    ~PullToRefresh() override;

    // The gesture's steps; the child's pointer and touchpad events are turned into them.
    void gestureStarted();
    // Overscroll while dragging: negative is a pull down past the top.
    void dragged(qreal overscroll);
    void gestureEnded();

    // How far the hold bar has filled, 0 to 1.
    qreal holdProgress() const;
    bool refreshing() const { return m_refreshing; }

signals:
    void refreshFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reset();
    void startRefresh();
    void place();
    bool atTop() const;

    QAbstractScrollArea *m_child;
    Refresh m_onRefresh;
    QWidget *m_bar;
    QWidget *m_indicator;
    QVariantAnimation *m_hold;
    QTimer m_holdTimer;
    qreal m_pulled = 0;
    bool m_triggered = false;
    bool m_refreshing = false;
    // A pointer drag that began with the list at its top, its last y and how far it pulled.
    bool m_pointerGesture = false;
    int m_lastY = 0;
    qreal m_pointerPull = 0;
};

} // namespace kiveta

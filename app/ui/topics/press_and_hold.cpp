/*
 * Turns a left press that stays in place into one `held` signal, using an event filter on the
 * target and a single-shot timer. A press starts the timer; a move too far, a release, a
 * double-click, leaving or hiding stops it. When it runs out, m_fired is set, which tells the
 * filter to swallow the next release.
 */
#include "app/ui/topics/press_and_hold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace kiveta {

// The target is also the parent, so the object is deleted with it and the caller has nothing to
// keep or free.
PressAndHold::PressAndHold(QWidget *target)
    : QObject(target)
    , m_target(target)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_fired = true;
        // A button would stay pressed with its release swallowed.
        if (auto *button = qobject_cast<QAbstractButton *>(m_target))
            button->setDown(false);
        emit held(m_pressPos);
    });
    target->installEventFilter(this);
}

bool PressAndHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Cleared on a press of any button, so a hold whose release never arrived cannot swallow
        // the release of a later press.
        m_fired = false;
        if (mouse->button() == Qt::LeftButton) {
            m_pressPos = mouse->position().toPoint();
            m_timer.start();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and
        // 5 down makes 11 and cancels the hold.
        if (m_timer.isActive() && (mouse->position().toPoint() - m_pressPos).manhattanLength() >
                                      QApplication::startDragDistance())
            m_timer.stop();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_timer.stop();
        if (m_fired) {
            m_fired = false;
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
    case QEvent::Hide:
        m_timer.stop();
        break;
    default:
        break;
    }
    return false;
}

} // namespace kiveta

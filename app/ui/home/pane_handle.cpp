/*
 * Turns mouse input on the strip into drag signals and paints its line. A left press starts a
 * drag, moves report positions while it runs, and the left release reports the last position
 * before it ends the drag. The strip never moves itself; whoever receives the signals does that.
 */
#include "app/ui/home/pane_handle.h"

#include "app/ui/style/app_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace kiveta {

PaneHandle::PaneHandle(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    setAccessibleName(QStringLiteral("Ширина списка чатов"));
    // Hover makes Qt repaint the strip when the pointer enters or leaves, which paintEvent needs
    // to switch the line.
    setAttribute(Qt::WA_Hover);
}

void PaneHandle::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    const bool strong = m_dragging || underMouse();
    const int line = strong ? 3 : 1;
    QPainter painter(this);
    painter.fillRect(QRect((width() - line) / 2, 0, line, height()),
                     strong ? colours.primary : colours.outline);
}

int PaneHandle::parentX(const QMouseEvent *event) const
{
    return mapToParent(event->position().toPoint()).x();
}

void PaneHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    update();
    emit dragStarted(parentX(event));
}

void PaneHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        emit dragMoved(parentX(event));
}

// The base handler would treat this as another press; without it no drag starts, and the release
// that follows finds m_dragging false and emits nothing.
void PaneHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void PaneHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Sent before dragFinished, so the receiver has the final position when the drag ends.
    emit dragMoved(parentX(event));
    m_dragging = false;
    update();
    emit dragFinished();
}

} // namespace kiveta

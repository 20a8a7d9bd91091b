#include "app/ui/home/pane_handle.h"

#include <QMouseEvent>

namespace kiveta {

PaneHandle::PaneHandle(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    setAccessibleName(QStringLiteral("Ширина списка чатов"));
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
    emit dragStarted(parentX(event));
}

void PaneHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        emit dragMoved(parentX(event));
}

void PaneHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    emit dragMoved(parentX(event));
    m_dragging = false;
    emit dragFinished();
}

} // namespace kiveta

/*
 * Sets up a list whose rows are painted and sends a click and the Enter, Return and Space keys to
 * the same activate() call. Keys act on the current index, clicks on the index under the pointer.
 */
#include "app/ui/widgets/painted_list_view.h"

#include <QKeyEvent>

namespace kiveta {

PaintedListView::PaintedListView(const QString &accessibleName, QWidget *parent)
    : QListView(parent)
{
    setAccessibleName(accessibleName);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows mark what is shown themselves; the current row is only the keyboard's.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Moves are reported without a button held, so the row under the pointer can be followed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { activate(index); });
}

void PaintedListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a current row the key falls through to QListView's own handling.
        if (currentIndex().isValid()) {
            activate(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

} // namespace kiveta

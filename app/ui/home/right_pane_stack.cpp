/*
 * Keeps pages in a stack whose last widget is the one on top, and lets Escape pop it. Accepting
 * the ShortcutOverride makes Qt deliver Escape as an ordinary key press, which keyPressEvent then
 * handles. Both steps ask canPop, so on the first page Escape goes the usual way.
 */
#include "app/ui/home/right_pane_stack.h"

#include <QKeyEvent>

namespace kiveta {

RightPaneStack::RightPaneStack(QWidget *firstPage, QWidget *parent)
    : QStackedWidget(parent)
{
    addWidget(firstPage);
}

void RightPaneStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    if (page->focusPolicy() == Qt::NoFocus)
        page->setFocusPolicy(Qt::StrongFocus);
}

void RightPaneStack::pop()
{
    if (!canPop())
        return;
    QWidget *page = top();
    // Asked before the page is removed, because removal and hiding can move the focus away.
    const bool hadFocus = page->isAncestorOf(focusWidget()) || page->hasFocus();
    removeWidget(page);
    page->hide();
    // removeWidget doesn't delete the page. Deferred deletion lets a page's own handler call pop
    // and keeps the pointer valid for direct receivers of popped.
    page->deleteLater();
    if (hadFocus)
        currentWidget()->setFocus(Qt::OtherFocusReason);
    emit popped(page);
}

void RightPaneStack::popToFirst()
{
    while (canPop())
        pop();
}

bool RightPaneStack::event(QEvent *event)
{
    // Escape is the pane's while a page can be popped, before any shortcut takes it.
    if (event->type() == QEvent::ShortcutOverride && canPop() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QStackedWidget::event(event);
}

void RightPaneStack::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && canPop()) {
        pop();
        event->accept();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

} // namespace kiveta

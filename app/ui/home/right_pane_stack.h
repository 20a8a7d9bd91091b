#pragma once
// The right pane's own page stack: its first page stays, pages pushed on top show at once
// (no transition) and are dropped when popped. Escape, while the focus is inside the pane and
// a page can be popped, pops the top page; otherwise it passes on.

#include <QStackedWidget>

namespace kiveta {

class RightPaneStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit RightPaneStack(QWidget *firstPage, QWidget *parent = nullptr);

    bool canPop() const { return count() > 1; }
    QWidget *top() const { return widget(count() - 1); }
    // The stack takes the page and gives it the focus when the pane holds the focus.
    void push(QWidget *page);
    void pop();
    void popToFirst();

signals:
    // After the page left the stack; it is deleted later.
    void popped(QWidget *page);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace kiveta

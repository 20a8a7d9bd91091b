#pragma once
// The strip between the chat list and the chat pane that drags the list's width. It reports the
// pointer's x in its parent's coordinates, so the drag stays steady while the strip itself moves
// with the width it sets. Its centred line is thin and subdued, wider and strong while the
// pointer is over it or a drag runs.

#include <QWidget>

namespace kiveta {

class PaneHandle : public QWidget
{
    Q_OBJECT
public:
    explicit PaneHandle(QWidget *parent = nullptr);

signals:
    void dragStarted(int x);
    void dragMoved(int x);
    void dragFinished();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int parentX(const QMouseEvent *event) const;

    bool m_dragging = false;
};

} // namespace kiveta

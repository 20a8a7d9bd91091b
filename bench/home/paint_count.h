#pragma once
// For the home screen's benchmarks: counts the paints of a widget, so that a figure waits for the
// paint it times.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace kiveta::bench {

class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace kiveta::bench

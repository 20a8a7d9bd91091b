#pragma once
// Press-and-hold on a widget: a left press held in place for the platform's hold interval fires
// `held` at the press position. The release that ends such a hold is swallowed, so the hold does
// not count as a click as well.

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

namespace kiveta {

class PressAndHold : public QObject
{
    Q_OBJECT
public:
    explicit PressAndHold(QWidget *target);

signals:
    void held(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target;
    QTimer m_timer;
    QPoint m_pressPos;
    bool m_fired = false;
};

} // namespace kiveta

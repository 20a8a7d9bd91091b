#pragma once
// The main button of a page: a filled pill in the primary colour; while busy it is disabled and
// shows a turning progress ring instead of its label.

#include <QPushButton>
#include <QTimer>

namespace kiveta {

class FilledButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FilledButton(const QString &text, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_busy = false;
    QTimer m_spin;
    int m_spinAngle = 0;
};

} // namespace kiveta

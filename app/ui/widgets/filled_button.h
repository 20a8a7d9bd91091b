#pragma once
// The main button of a page: a filled pill in the primary colour, or tonal (a light tint of it
// with the label in the primary colour) beside other content; while busy it is disabled and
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
    void setTonal(bool tonal);
    bool isTonal() const { return m_tonal; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_busy = false;
    bool m_tonal = false;
    QTimer m_spin;
    int m_spinAngle = 0;
};

} // namespace kiveta

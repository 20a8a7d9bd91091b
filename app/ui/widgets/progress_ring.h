#pragma once
// A turning arc that says work is under way; it turns only while shown.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kiveta {

class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    // size is the ring's outer diameter, stroke its line width.
    ProgressRing(int size, double stroke, QWidget *parent = nullptr);

    // The arc's colour; none is the primary colour.
    void setColour(std::optional<QColor> colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    double m_stroke;
    std::optional<QColor> m_colour;
    int m_angle = 0;
    QTimer m_turn;
};

} // namespace kiveta

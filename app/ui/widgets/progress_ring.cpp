/*
 * Draws an arc whose start angle a timer moves on, one repaint per step. The timer runs between
 * the show and hide events, so a hidden ring costs no wake-ups and resumes from its last angle.
 */
#include "app/ui/widgets/progress_ring.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &spin = style::kWidgets.button.spinner;

} // namespace

ProgressRing::ProgressRing(int size, double stroke, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
{
    setAccessibleName(QStringLiteral("Загрузка"));
    setFixedSize(size, size);
    m_turn.setInterval(spin.stepMs);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // The product comes before the integer division, which would otherwise give 0. With a step
        // of 20 ms and a turn of 1000 ms, each tick adds 7 degrees.
        m_angle = (m_angle + 360 * spin.stepMs / spin.turnMs) % 360;
        update();
    });
}

void ProgressRing::setColour(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    update();
}

QSize ProgressRing::sizeHint() const
{
    return QSize(m_size, m_size);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_stroke / 2.0;
    painter.setPen(QPen(m_colour.value_or(AppPalette::of(palette()).primary), m_stroke,
                        Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the negated start makes
    // the ring turn clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16,
                    spin.arcDegrees * 16);
}

} // namespace kiveta

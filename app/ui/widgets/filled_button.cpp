/*
 * Paints a push button itself, in filled or tonal colours, with a turning arc in place of the
 * label during work. setBusy switches the enabled state and the timer together; the timer advances
 * the angle that paintEvent draws the arc at. An accessibility factory hands assistive tools an
 * interface that asks the button for its busy state.
 */
#include "app/ui/widgets/filled_button.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/widgets_style.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

QAccessibleInterface *accessibleFilledButton(const QString &key, QObject *object)
{
    // Qt asks a factory about objects of other classes as well; null leaves those to the other
    // factories. The match on the class name is also what makes the cast below valid.
    if (key != QLatin1String(FilledButton::staticMetaObject.className()))
        return nullptr;
    auto *button = static_cast<FilledButton *>(object);
    return new AccessibleButton(button, QAccessible::Button, [button] { return button->busy(); });
}

} // namespace

FilledButton::FilledButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    installAccessibleFactory(&accessibleFilledButton);
    setMinimumSize(st.button.minWidth, st.button.height);
    setCursor(Qt::PointingHandCursor);
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    setFont(label);
    m_spin.setInterval(st.button.spinner.stepMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // The product comes first because the division is between integers: a 50 ms step in a 1000
        // ms turn adds 360 * 50 / 1000 = 18 degrees, while 50 / 1000 alone would be 0.
        m_spinAngle =
            (m_spinAngle + 360 * st.button.spinner.stepMs / st.button.spinner.turnMs) % 360;
        update();
    });
}

void FilledButton::setBusy(bool busy)
{
    // Set before setEnabled, because busy() may be read during the enabled-state change. Ending
    // the busy state also enables a button that had been disabled before it.
    m_busy = busy;
    // The spinner is painted only; the interface reports it as the busy state, which a tool reads
    // again on the enabled-state change that comes with it.
    setEnabled(!busy);
    if (busy)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

void FilledButton::setTonal(bool tonal)
{
    m_tonal = tonal;
    update();
}

QSize FilledButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return QSize(std::max(st.button.minWidth, text.width() + 2 * st.button.padding),
                 st.button.height);
}

void FilledButton::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colours.primary;
    QColor ink = colours.onPrimary;
    if (m_tonal) {
        const double share = st.button.tonalShare;
        // A linear mix per channel: with a share of 0.25, a surface of 1.0 and a primary of 0.2
        // give 0.75 + 0.05 = 0.8.
        fill = QColor::fromRgbF(
            float(colours.surface.redF() * (1 - share) + colours.primary.redF() * share),
            float(colours.surface.greenF() * (1 - share) + colours.primary.greenF() * share),
            float(colours.surface.blueF() * (1 - share) + colours.primary.blueF() * share));
        ink = colours.primary;
    }
    // A busy button is disabled too, but it is left out here so that its pill keeps the full
    // colour behind the ring.
    if (!isEnabled() && !m_busy)
        fill.setAlphaF(st.button.states.disabledOpacity);
    else if (isDown())
        fill = fill.darker(st.button.states.pressedDarker);
    else if (underMouse())
        fill = fill.lighter(st.button.states.hoverLighter);
    QPainterPath pill;
    // Half the height is the largest useful radius; at that value the ends are half circles.
    const qreal radius = std::min<qreal>(st.button.radius, height() / 2.0);
    pill.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(pill, fill);
    if (hasFocus() && !m_busy) {
        painter.setPen(QPen(colours.text, st.button.focusWidth));
        painter.drawPath(pill);
    }
    if (m_busy) {
        const QRectF ring(QPointF(0, 0), QSizeF(st.button.spinner.size, st.button.spinner.size));
        // The pen is centred on the arc, so moving in by half the stroke keeps the ring within its
        // size.
        const qreal inset = st.button.spinner.stroke / 2.0;
        painter.setPen(QPen(ink, st.button.spinner.stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // minus turns the ring clockwise: an angle of 90 gives -1440, which is six o'clock.
        painter.drawArc(ring.translated(QRectF(rect()).center() - ring.center())
                            .adjusted(inset, inset, -inset, -inset),
                        -m_spinAngle * 16, st.button.spinner.arcDegrees * 16);
        return;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kiveta

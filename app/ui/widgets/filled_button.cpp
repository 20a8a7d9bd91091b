#include "app/ui/widgets/filled_button.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/style/style.h"
#include "app/ui/widgets/accessible_button.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

QAccessibleInterface *accessibleFilledButton(const QString &key, QObject *object)
{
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
    setMinimumSize(style::kButtonMinWidth, style::kButtonMinHeight);
    setCursor(Qt::PointingHandCursor);
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    setFont(label);
    m_spin.setInterval(style::kSpinnerStepMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 360 * style::kSpinnerStepMs / style::kSpinnerTurnMs) % 360;
        update();
    });
}

void FilledButton::setBusy(bool busy)
{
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

QSize FilledButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return QSize(std::max(style::kButtonMinWidth, text.width() + 2 * style::kButtonPadding),
                 style::kButtonMinHeight);
}

void FilledButton::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colours.primary;
    if (!isEnabled() && !m_busy)
        fill.setAlphaF(style::kDisabledOpacity);
    else if (isDown())
        fill = fill.darker(style::kPressedDarker);
    else if (underMouse())
        fill = fill.lighter(style::kHoverLighter);
    QPainterPath pill;
    const qreal radius = std::min<qreal>(style::kButtonRadius, height() / 2.0);
    pill.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(pill, fill);
    if (hasFocus() && !m_busy) {
        painter.setPen(QPen(colours.text, style::kSpinnerStroke));
        painter.drawPath(pill);
    }
    if (m_busy) {
        const QRectF ring(QPointF(0, 0), QSizeF(style::kSpinnerSize, style::kSpinnerSize));
        const qreal inset = style::kSpinnerStroke / 2.0;
        painter.setPen(QPen(colours.onPrimary, style::kSpinnerStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring.translated(QRectF(rect()).center() - ring.center())
                            .adjusted(inset, inset, -inset, -inset),
                        -m_spinAngle * 16, style::kSpinnerArcDegrees * 16);
        return;
    }
    painter.setPen(colours.onPrimary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kiveta

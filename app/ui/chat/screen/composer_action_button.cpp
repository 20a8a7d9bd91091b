/*
 * Paints a round button whose icon, colours, tooltip and enabled state follow from two stored
 * values, the mode and the attaching flag. Both setters ignore an unchanged value and otherwise go
 * through applyMode, which refreshes what depends on them. Painting then combines the mode with
 * the widget's live state: enabled, pressed, hovered or focused. In busy mode a child ring takes
 * the place of the icon.
 */
#include "app/ui/chat/screen/composer_action_button.h"

#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/progress_ring.h"

#include <QMouseEvent>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.composer;

QString tooltipOf(ComposerActionButton::Mode mode)
{
    switch (mode) {
    case ComposerActionButton::Mode::busy:
        return QStringLiteral("Отправляется");
    case ComposerActionButton::Mode::save:
        return QStringLiteral("Сохранить");
    case ComposerActionButton::Mode::send:
        return QStringLiteral("Отправить");
    case ComposerActionButton::Mode::add:
        break;
    }
    // The add case breaks out to this line, which also gives a result for a value outside the
    // enum.
    return QStringLiteral("Добавить фото");
}

} // namespace

// The ring is a child, so Qt deletes it with the button. It has to exist before applyMode runs,
// which hides it here because the mode starts as add.
ComposerActionButton::ComposerActionButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_ring(new ProgressRing(st.ringSize, st.ringStroke, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    applyMode();
}

void ComposerActionButton::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    applyMode();
}

void ComposerActionButton::setAttaching(bool attaching)
{
    if (attaching == m_attaching)
        return;
    m_attaching = attaching;
    applyMode();
}

void ComposerActionButton::applyMode()
{
    const QString tooltip = tooltipOf(m_mode);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    // Attaching blocks only the add mode: with m_attaching true, add is disabled while save and
    // send stay enabled.
    setEnabled(m_mode != Mode::busy && !(m_mode == Mode::add && m_attaching));
    m_ring->setVisible(m_mode == Mode::busy);
    update();
}

QSize ComposerActionButton::sizeHint() const
{
    return QSize(st.buttonSize, st.buttonSize);
}

void ComposerActionButton::resizeEvent(QResizeEvent *)
{
    m_ring->setGeometry((width() - st.ringSize) / 2, (height() - st.ringSize) / 2, st.ringSize,
                        st.ringSize);
}

void ComposerActionButton::mousePressEvent(QMouseEvent *event)
{
    // QAbstractButton clicks with the left button only, so a secondary press needs this signal of
    // its own.
    if (event->button() == Qt::RightButton && m_mode == Mode::send && !m_attaching) {
        emit attachmentMenuRequested();
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ComposerActionButton::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool tonal = m_mode == Mode::add;
    QColor fill = colours.primary;
    QColor ink = colours.onPrimary;
    if (tonal) {
        fill.setAlphaF(st.tonalTint / 100.0);
        ink = colours.primary;
    }
    // Tested before isEnabled, because applyMode disables the busy button too and it would
    // otherwise be painted faded.
    if (m_mode == Mode::busy) {
        fill = colours.container;
    } else if (!isEnabled()) {
        // The opacity multiplies what is there: a tonal fill goes from 0.16 to 0.08, a solid one
        // from 1 to 0.5.
        fill.setAlphaF(fill.alphaF() * st.disabledOpacity);
        ink.setAlphaF(st.disabledOpacity);
    } else if (isDown()) {
        fill = fill.darker(style::kBase.states.pressedDarker);
    } else if (underMouse()) {
        fill = fill.lighter(style::kBase.states.hoverLighter);
    }
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.text, style::kBase.focusWidth));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    if (m_mode == Mode::busy)
        return;
    const LineIcon icon = m_mode == Mode::save   ? LineIcon::check
                          : m_mode == Mode::send ? LineIcon::send
                                                 : LineIcon::plus;
    const QRectF box(QPointF(0, 0), QSizeF(st.buttonIcon, st.buttonIcon));
    paintLineIcon(painter, icon, box.translated(circle.center() - box.center()), ink);
}

} // namespace kiveta

/*
 * Draws a round button with a down arrow and, for a count above zero, a badge over its upper right
 * edge. The widget is larger than the circle by the overhang at the top and right, and sizeHint,
 * circleRect and the badge placement all rest on that same margin. setCount drives both the badge
 * and the accessible description, while the accessible name stays fixed.
 */
#include "app/ui/chat/message_list/jump_to_latest_button.h"

#include "app/ui/chat/message_list/message_list_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"

#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kMessageList;

constexpr int diameter()
{
    return st.buttonIcon + 2 * st.buttonPadding;
}
constexpr int overhang()
{
    // Makes room for the part of the badge above the circle: a badge 20 high with an offset of 2
    // needs 12, which puts its top at 12 - 2 - 10 = 0.
    return st.badgeHeight / 2 + st.badgeOffset;
}

QAccessibleInterface *accessibleJumpButton(const QString &key, QObject *object)
{
    // The factory can be asked about objects of other classes; null leaves those to other
    // factories.
    if (key != QLatin1String(JumpToLatestButton::staticMetaObject.className()))
        return nullptr;
    return new AccessibleButton(static_cast<JumpToLatestButton *>(object), QAccessible::Button);
}

} // namespace

JumpToLatestButton::JumpToLatestButton(QWidget *parent)
    : QAbstractButton(parent)
{
    installAccessibleFactory(&accessibleJumpButton);
    // A click must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("К последним сообщениям"));
    resize(sizeHint());
}

void JumpToLatestButton::setCount(int count)
{
    // Negative counts become 0, and an unchanged count causes no repaint.
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    setAccessibleDescription(count > 0 ? QStringLiteral("Непрочитанных: %1").arg(count)
                                       : QString());
    update();
}

QSize JumpToLatestButton::sizeHint() const
{
    return {diameter() + overhang(), diameter() + overhang()};
}

QRect JumpToLatestButton::circleRect() const
{
    return {0, overhang(), diameter(), diameter()};
}

void JumpToLatestButton::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();

    QColor shadow = colours.shadow;
    shadow.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Painted before the circle and shifted down, so the circle covers all but its lower rim.
    painter.drawEllipse(circle.translated(0, st.buttonShadow).adjusted(1, 1, -1, -1));
    QColor surface = colours.surface;
    // Pressed is tested before hover, because a button held down is usually under the mouse as
    // well.
    if (isDown())
        surface = surface.darker(style::kBase.states.pressedDarker);
    else if (underMouse())
        surface = surface.lighter(style::kBase.states.hoverLighter);
    painter.setBrush(surface);
    painter.drawEllipse(circle);

    // An arrow pointing down, on the icon grid of the button.
    const QRectF icon =
        circle.adjusted(st.buttonPadding, st.buttonPadding, -st.buttonPadding, -st.buttonPadding);
    // The arrow is laid out on 24 units, so it scales with the icon: at 48 pixels one unit is 2
    // pixels.
    const double unit = icon.width() / 24.0;
    QPainterPath arrow;
    arrow.moveTo(icon.center().x(), icon.top() + 4 * unit);
    arrow.lineTo(icon.center().x(), icon.bottom() - 4 * unit);
    arrow.moveTo(icon.left() + 6 * unit, icon.center().y() + 2 * unit);
    arrow.lineTo(icon.center().x(), icon.bottom() - 4 * unit);
    arrow.lineTo(icon.right() - 6 * unit, icon.center().y() + 2 * unit);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colours.text, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);

    if (m_count <= 0)
        return;
    QFont font = this->font();
    font.setPixelSize(int(st.badgePixels));
    font.setWeight(QFont::DemiBold);
    const QString text = QString::number(m_count);
    const int width =
        std::max(st.badgeHeight, QFontMetrics(font).horizontalAdvance(text) + 2 * st.badgePaddingX);
    // The badge is centred just past the circle's right edge, but a wide one is moved left so that
    // the widget's edge does not cut it off.
    const QRectF badge(
        std::min<double>(circle.right() + st.badgeOffset - width / 2.0, this->width() - width),
        circle.top() - st.badgeOffset - st.badgeHeight / 2.0, width, st.badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.primary);
    painter.drawRoundedRect(badge, st.badgeHeight / 2.0, st.badgeHeight / 2.0);
    painter.setFont(font);
    painter.setPen(colours.onPrimary);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace kiveta

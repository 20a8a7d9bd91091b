/*
 * Draws a rounded square button with the number of photos that still fit and passes its clicks to
 * an action the caller supplies. Each new content replaces both the number and the action, and the
 * presence of the action decides whether the button is enabled. Painting reads the button's state
 * afresh, so hover, press and focus need no fields of their own.
 */
#include "app/ui/chat/views/add_photos_tile.h"

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/view_colours.h"
#include "app/ui/chat/views/views_style.h"
#include "app/ui/widgets/click_on_enter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatViews.photoTile;
constexpr const auto &states = style::kChatViews.states;

} // namespace

AddPhotosTile::AddPhotosTile(QWidget *parent)
    : QAbstractButton(parent)
{
    const QString name = QStringLiteral("Добавить ещё фото");
    setToolTip(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent needs that to show
    // the hover fill.
    setAttribute(Qt::WA_Hover);
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    setFont(label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the check.
        if (m_tap)
            m_tap();
    });
}

void AddPhotosTile::setContent(int remaining, std::function<void()> tap)
{
    setText(QStringLiteral("+%1").arg(remaining));
    setAccessibleDescription(QStringLiteral("Можно ещё %1").arg(remaining));
    // Stored before the enabled state is set, which reads the member because the parameter has
    // been moved from.
    m_tap = std::move(tap);
    // Disabled, it keeps its look: the strip does not flicker while a message is being sent.
    setEnabled(bool(m_tap));
    update();
}

void AddPhotosTile::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnEnter(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

QSize AddPhotosTile::sizeHint() const
{
    return QSize(st.size, st.size);
}

void AddPhotosTile::paintEvent(QPaintEvent *)
{
    const AppPalette palette = AppPalette::of(this->palette());
    const BubbleTheme theme = BubbleTheme::from(palette, font());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half its width would fall outside the widget. With a
    // border of 2 the inset is 1, and the corner radius shrinks by the same 1 to keep the outer
    // curve at st.radius.
    const qreal inset = st.addBorder / 2.0;
    const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor fill = theme.muted.fill;
    // Press is tested first because the pointer is normally over the tile then too. A disabled
    // tile skips both shades.
    if (isEnabled() && isDown())
        fill = fill.darker(states.pressedDarker);
    else if (isEnabled() && underMouse())
        fill = fill.lighter(states.hoverLighter);
    painter.setPen(
        QPen(hasFocus() ? theme.accentColour : ViewColours::of(palette).outline, st.addBorder));
    painter.setBrush(fill);
    painter.drawRoundedRect(edge, st.radius - inset, st.radius - inset);
    painter.setPen(theme.secondaryText);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kiveta

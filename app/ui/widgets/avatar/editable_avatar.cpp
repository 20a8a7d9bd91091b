/*
 * Shows an avatar that can be clicked to change its photo. Two flags, whether there is an action
 * and whether work is in progress, decide through clickable() if the button is enabled, which
 * cursor it has and whether Enter works. Their setters store the flag and then call updateEnabled,
 * which also repaints. Painting layers the photo or the person's avatar first, then either the
 * busy veil and ring or the focus ring and badge.
 */
#include "app/ui/widgets/avatar/editable_avatar.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/click_on_enter.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/widgets_style.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// Qt offers each factory a class name and an object. Null leaves other classes to other factories,
// and the name check is what makes the cast below valid.
QAccessibleInterface *accessibleEditableAvatar(const QString &key, QObject *object)
{
    if (key != QLatin1String(EditableAvatar::staticMetaObject.className()))
        return nullptr;
    auto *avatar = static_cast<EditableAvatar *>(object);
    // Busy is passed as a function so that the current state is read, not the one at creation.
    return new AccessibleButton(avatar, QAccessible::Button, [avatar] { return avatar->busy(); });
}

// The circle sits at the top left of the widget; the room left at the right and bottom is for the
// badge.
QRectF circleBox()
{
    const qreal side = 2 * st.avatar.editorRadius;
    return QRectF(0, 0, side, side);
}

QPointF badgeCentre()
{
    // Places the badge so that its right and lower edges end badgeOffset beyond the circle's box.
    // The ring around it adds badgeRing, which together gives the side in sizeHint.
    const qreal edge = 2 * st.avatar.editorRadius + st.avatar.badgeOffset - st.avatar.badgeRadius;
    return QPointF(edge, edge);
}

} // namespace

EditableAvatar::EditableAvatar(AvatarCache *cache, const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent)
    , m_subject(this, cache)
{
    installAccessibleFactory(&accessibleEditableAvatar);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    m_spin.setInterval(st.button.spinner.stepMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle =
            (m_spinAngle + 360 * st.button.spinner.stepMs / st.button.spinner.turnMs) % 360;
        update();
    });
    // Neither flag is set yet, so the button starts disabled until setActionEnabled(true).
    updateEnabled();
}

void EditableAvatar::setPerson(const QString &seed, const QString &name, const QString &address)
{
    m_subject.set(seed, name, address);
}

void EditableAvatar::setChosenBytes(const QByteArray &bytes)
{
    // Rounded up to device pixels so the photo stays sharp on a dense screen. Bytes that do not
    // decode give a null image, and the person's avatar is painted then.
    const int pixels = int(std::ceil(circleBox().width() * devicePixelRatioF()));
    m_chosen = bytes.isEmpty() ? QImage() : roundAvatarImage(QImage::fromData(bytes), pixels);
    update();
}

void EditableAvatar::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_spin.start();
    else
        m_spin.stop();
    updateEnabled();
}

void EditableAvatar::setActionEnabled(bool enabled)
{
    m_actionEnabled = enabled;
    updateEnabled();
}

void EditableAvatar::updateEnabled()
{
    // Disabling also makes Qt ignore clicks and keys, and a disabled widget gives up the keyboard
    // focus.
    setEnabled(clickable());
    setCursor(clickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize EditableAvatar::sizeHint() const
{
    const int side = int(2 * st.avatar.editorRadius) + st.avatar.badgeOffset + st.avatar.badgeRing;
    return QSize(side, side);
}

void EditableAvatar::keyPressEvent(QKeyEvent *event)
{
    // Enter opens as Space does, as on the application's other buttons.
    if (!(clickable() && clickOnEnter(*this, *event)))
        QAbstractButton::keyPressEvent(event);
}

// The clickable area is the circle joined with the badge, so clicks in the widget's empty corners
// do nothing.
bool EditableAvatar::hitButton(const QPoint &pos) const
{
    const QPointF fromCentre = QPointF(pos) - circleBox().center();
    const QPointF fromBadge = QPointF(pos) - badgeCentre();
    return std::hypot(fromCentre.x(), fromCentre.y()) <= st.avatar.editorRadius ||
           std::hypot(fromBadge.x(), fromBadge.y()) <= st.avatar.badgeRadius;
}

void EditableAvatar::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = circleBox();
    if (!m_chosen.isNull())
        painter.drawImage(box, m_chosen);
    else
        m_subject.paint(painter, box, st.avatar.letterFactor);
    if (m_busy) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(255 * st.avatar.busyVeilOpacity)));
        painter.drawEllipse(box);
        // Half the stroke falls outside the path, so the ring is drawn that much further in.
        const qreal inset = st.avatar.busyStroke / 2.0;
        QRectF ring(QPointF(0, 0), QSizeF(st.avatar.busyRing, st.avatar.busyRing));
        ring.moveCenter(box.center());
        painter.setPen(QPen(Qt::white, st.avatar.busyStroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree and run counter-clockwise, so the minus sign makes
        // the ring turn clockwise.
        painter.drawArc(ring.adjusted(inset, inset, -inset, -inset), -m_spinAngle * 16,
                        st.button.spinner.arcDegrees * 16);
        return;
    }
    if (!m_actionEnabled)
        return;
    // The focus ring goes under the badge, which sits on the circle's edge.
    if (hasFocus()) {
        const qreal inset = st.button.focusWidth / 2.0;
        painter.setPen(QPen(colours.primary, st.button.focusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }
    const QPointF centre = badgeCentre();
    const qreal outer = st.avatar.badgeRadius + st.avatar.badgeRing;
    painter.setPen(Qt::NoPen);
    // A disc in the surface colour, wider by badgeRing, separates the badge from the photo.
    painter.setBrush(colours.surface);
    painter.drawEllipse(centre, outer, outer);
    QColor badge = colours.primary;
    // Pressed is tested first, as the pointer is usually over the badge then too.
    if (isDown())
        badge = badge.darker(st.button.states.pressedDarker);
    else if (underMouse())
        badge = badge.lighter(st.button.states.hoverLighter);
    painter.setBrush(badge);
    painter.drawEllipse(centre, st.avatar.badgeRadius, st.avatar.badgeRadius);
    QRectF icon(QPointF(0, 0), QSizeF(st.avatar.badgeIcon, st.avatar.badgeIcon));
    icon.moveCenter(centre);
    paintLineIcon(painter, LineIcon::camera, icon, colours.onPrimary);
}

} // namespace kiveta

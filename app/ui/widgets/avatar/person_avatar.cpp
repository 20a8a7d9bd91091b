/*
 * Shows a person's photo from the shared avatar cache, or the initial until there is one.
 * AvatarSubject holds who is shown and does the painting for the widget that owns it. A paint that
 * finds no cached image requests it and draws the initial; the cache's ready signal then triggers
 * another paint, which finds the image. PersonAvatar adds the round button around it, which either
 * opens a card or is pure decoration.
 */
#include "app/ui/widgets/avatar/person_avatar.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/click_on_enter.h"
#include "app/ui/widgets/widgets_style.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

QAccessibleInterface *accessiblePersonAvatar(const QString &key, QObject *object)
{
    if (key != QLatin1String(PersonAvatar::staticMetaObject.className()))
        return nullptr;
    auto *avatar = static_cast<PersonAvatar *>(object);
    // The role follows opensCard: a decorative avatar is announced as a picture, not as something
    // to press.
    return new AccessibleButton(avatar,
                                avatar->opensCard() ? QAccessible::Button : QAccessible::Graphic);
}

} // namespace

AvatarSubject::AvatarSubject(QWidget *owner, AvatarCache *cache)
    : m_owner(owner)
    , m_cache(cache)
{
    // Without a cache the subject still works and paints the initial.
    if (!cache)
        return;
    // The cache signals for every address, so each subject picks out its own. The lambdas capture
    // this, so the subject must stay where it was built.
    QObject::connect(cache, &AvatarCache::imageReady, owner, [this](const QString &address) {
        if (address == m_address)
            m_owner->update();
    });
    QObject::connect(cache, &AvatarCache::imageFailed, owner, [this](const QString &address) {
        if (address == m_address && !m_failed) {
            // While this is set, paint neither looks up nor requests the photo, so repaints do not
            // restart a failed download.
            m_failed = true;
            m_owner->update();
        }
    });
}

void AvatarSubject::set(const QString &seed, const QString &name, const QString &address)
{
    // Compared before m_address is overwritten. A new name with the same address keeps the
    // failure, while another address gets a fresh try.
    if (address != m_address)
        m_failed = false;
    m_seed = seed;
    m_name = name;
    m_address = address;
    m_owner->update();
}

std::optional<QByteArray> AvatarSubject::shownBytes() const
{
    // Gives no bytes when paint would not use the photo either.
    if (m_failed || !m_cache || m_address.isEmpty())
        return std::nullopt;
    return m_cache->cachedBytes(m_address);
}

void AvatarSubject::paint(QPainter &painter, const QRectF &box, double letterFactor) const
{
    QImage photo;
    if (m_cache && !m_address.isEmpty() && !m_failed) {
        // The device transform carries the pixel ratio of whatever is painted on (a screen, or
        // an image of another ratio when rendered).
        const QTransform toDevice = painter.deviceTransform();
        // The length of the first matrix row is the horizontal scale, even when the painter is
        // rotated.
        const qreal ratio = std::max(std::hypot(toDevice.m11(), toDevice.m12()),
                                     painter.device()->devicePixelRatioF());
        // The 0.01 absorbs rounding noise: a box of 40 at ratio 1.5 may come out as 60.0000001,
        // which must give 60 and not 61, while 60.5 still gives 61.
        const int pixels = int(std::ceil(std::min(box.width(), box.height()) * ratio - 0.01));
        photo = m_cache->cachedImage(m_address, pixels);
        if (photo.isNull())
            m_cache->requestImage(m_address, pixels);
    }
    paintAvatar(painter, box, m_seed, m_name, photo, letterFactor);
}

PersonAvatar::PersonAvatar(AvatarCache *cache, qreal radius, bool opensCard, QWidget *parent)
    : QAbstractButton(parent)
    , m_subject(this, cache)
    , m_radius(radius)
    , m_opensCard(opensCard)
{
    installAccessibleFactory(&accessiblePersonAvatar);
    const int side = int(std::ceil(2 * radius));
    setFixedSize(side, side);
    if (opensCard) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, &PersonAvatar::cardRequested);
    } else {
        setFocusPolicy(Qt::NoFocus);
        // Mouse events pass through to the widget underneath, such as a row that handles the click
        // itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Gives the avatar an accessible name before a person is set.
    setPerson({}, {}, {});
}

void PersonAvatar::setPerson(const QString &seed, const QString &name, const QString &address)
{
    m_subject.set(seed, name, address);
    // A blank name gets a fixed text here, while the subject receives the name as given and falls
    // back to its own "?".
    const QString shown = name.trimmed().isEmpty() ? QStringLiteral("Без имени") : name.trimmed();
    setAccessibleName(shown);
    if (m_opensCard)
        setToolTip(shown);
}

QSize PersonAvatar::sizeHint() const
{
    return size();
}

void PersonAvatar::keyPressEvent(QKeyEvent *event)
{
    // Enter opens as Space does, as on the application's other buttons.
    if (!(m_opensCard && clickOnEnter(*this, *event)))
        QAbstractButton::keyPressEvent(event);
}

// Clicks count inside the circle alone. With a radius of 20 a corner is about 28 away from the
// centre and misses.
bool PersonAvatar::hitButton(const QPoint &pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= m_radius;
}

void PersonAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centred because the widget's side is rounded up: a radius of 20.3 gives a side of 41 and a
    // circle 40.6 wide.
    const QRectF box(QRectF(rect()).center() - QPointF(m_radius, m_radius),
                     QSizeF(2 * m_radius, 2 * m_radius));
    m_subject.paint(painter, box, st.avatar.letterFactor);
    if (m_opensCard && hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the ring in by half its width so that it stays inside the circle and is not
        // clipped at the widget's edge.
        const qreal inset = st.button.focusWidth / 2.0;
        painter.setPen(QPen(AppPalette::of(palette()).primary, st.button.focusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }
}

} // namespace kiveta

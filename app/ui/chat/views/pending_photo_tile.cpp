/*
 * Shows one pending photo with its upload state and a cross to remove it. setAttachment decodes
 * the preview, stores the state and sets the ring and the accessible texts; paintEvent then draws
 * from what was stored. The ring and the cross are child widgets, so they lie above everything the
 * tile paints, and place() keeps them in position after a resize. The cross reaches the caller
 * through the stored remove callback.
 */
#include "app/ui/chat/views/pending_photo_tile.h"

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/view_colours.h"
#include "app/ui/chat/views/views_style.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/click_on_enter.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/progress_ring.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatViews.photoTile;

// Icon plus padding and margin on both sides. The button's fixed size and its position in the tile
// both use this, so they cannot drift apart.
int removeBox()
{
    return st.removeIcon + 2 * (st.removePadding + st.removeMargin);
}

// The preview is small already; decoding it at most a few times the tile's size keeps the tile
// sharp on a scale-2 screen without holding a large image per tile.
QImage decodePreview(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the photo. size() below is the size before turning, but a
    // quarter turn only swaps the sides, so the shorter one stays the same.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Bytes that are no image give the size -1 by -1. Then shorter is -1, no scaling is set, and
    // read() returns a null image, for which the tile paints its placeholder.
    const int shorter = std::min(size.width(), size.height());
    // Only ever reduces. With a limit of 192, 800 by 400 is decoded at 384 by 192, and a smaller
    // photo keeps its size.
    if (shorter > st.previewPixels)
        reader.setScaledSize(size * (double(st.previewPixels) / shorter));
    return reader.read();
}

// The round cross in the tile's corner; only the circle, margin included, takes clicks. It reads
// as a stock button.
class RemoveButton : public QAbstractButton
{
public:
    explicit RemoveButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        const QString name = QStringLiteral("Убрать вложение");
        setToolTip(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        // Tab only: if a click gave focus too, the circle would stay opaque afterwards, since
        // paintEvent treats focus like a press.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(removeBox(), removeBox());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter is tried first; every other key, such as Space, keeps the behaviour of the base
        // class.
        if (!clickOnEnter(*this, *event))
            QAbstractButton::keyPressEvent(event);
    }

    bool hitButton(const QPoint &position) const override
    {
        // In a box of 24 the corner (23, 0) is about 16.3 from the centre and misses the radius of
        // 12, so a click there does not press the button.
        const QPointF offset = QPointF(position) - QRectF(rect()).center();
        return std::hypot(offset.x(), offset.y()) <= width() / 2.0;
    }

    void paintEvent(QPaintEvent *) override
    {
        const ViewColours colours = ViewColours::of(AppPalette::of(palette()));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(st.removeMargin, st.removeMargin,
                                                      -st.removeMargin, -st.removeMargin);
        QColor fill = colours.shadow;
        fill.setAlphaF(float(st.removeOpacity));
        if (isDown() || hasFocus())
            fill.setAlphaF(1.0f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        paintLineIcon(painter, LineIcon::close,
                      circle.adjusted(st.removePadding, st.removePadding, -st.removePadding,
                                      -st.removePadding),
                      colours.white);
    }
};

// Qt asks with a class name; returning null for other classes leaves them to their own interfaces.
// The tile is reported as a graphic.
QAccessibleInterface *accessibleTile(const QString &key, QObject *object)
{
    if (key != QLatin1String(PendingPhotoTile::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
}

} // namespace

PendingPhotoTile::PendingPhotoTile(QWidget *parent)
    : QWidget(parent)
    , m_ring(new ProgressRing(st.ring, st.ringStroke, this))
    , m_removeButton(new RemoveButton(this))
{
    installAccessibleFactory(&accessibleTile);
    m_ring->setColour(ViewColours::of(AppPalette::of(palette())).white);
    m_ring->hide();
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (m_remove)
            m_remove();
    });
    place();
}

void PendingPhotoTile::setAttachment(const PendingAttachment &attachment,
                                     std::function<void()> remove)
{
    // Has to run before m_attachment is overwritten, as it compares old and new. A mere change of
    // upload state keeps the decoded image.
    if (attachment.preview != m_attachment.preview)
        m_preview = attachment.preview ? decodePreview(*attachment.preview) : QImage();
    m_attachment = attachment;
    m_remove = std::move(remove);
    m_ring->setVisible(attachment.uploading());
    setAccessibleName(attachment.name);
    setAccessibleDescription(attachment.failed ? QStringLiteral("Не загрузилось")
                             : attachment.uploading() ? QStringLiteral("Загружается")
                                                      : QString());
    update();
}

QAbstractButton *PendingPhotoTile::removeButton() const
{
    return m_removeButton;
}

bool PendingPhotoTile::ringShown() const
{
    return m_ring->isVisibleTo(this);
}

QSize PendingPhotoTile::sizeHint() const
{
    return QSize(st.size, st.size);
}

void PendingPhotoTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PendingPhotoTile::place()
{
    m_ring->move((width() - st.ring) / 2, (height() - st.ring) / 2);
    m_removeButton->move(width() - removeBox(), 0);
}

// Paints from the bottom up: photo or placeholder, then the veil while uploading or the error
// colour with its icon after a failure.
void PendingPhotoTile::paintEvent(QPaintEvent *)
{
    const AppPalette palette = AppPalette::of(this->palette());
    const BubbleTheme theme = BubbleTheme::from(palette, font());
    const ViewColours colours = ViewColours::of(palette);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, st.radius, st.radius);
    // Cuts the photo and the placeholder to the rounded corners; both are drawn as plain
    // rectangles.
    painter.setClipPath(shape);
    if (!m_preview.isNull()) {
        // Filled and cropped about the middle: a tile shows no bands beside a photo.
        const QSizeF fitted =
            QSizeF(m_preview.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A photo of 384 by 192 in a square tile of 72 is drawn at 144 by 72, so 36 is cut off on
        // each side.
        painter.drawImage(
            QRectF(box.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), m_preview);
    } else {
        painter.fillRect(box, theme.muted.fill);
        const QRectF icon(0, 0, st.placeholderIcon, st.placeholderIcon);
        paintLineIcon(painter, LineIcon::image, icon.translated(box.center() - icon.center()),
                      theme.secondaryText);
    }
    if (m_attachment.uploading()) {
        // Darkens whatever lies below, so that the white ring stands out on a bright photo too.
        QColor veil = colours.shadow;
        veil.setAlphaF(float(st.veilOpacity));
        painter.fillPath(shape, veil);
    } else if (m_attachment.failed) {
        QColor badge = theme.error.fill;
        badge.setAlphaF(float(st.errorOpacity));
        painter.fillPath(shape, badge);
        const QRectF icon(0, 0, st.errorIcon, st.errorIcon);
        paintLineIcon(painter, LineIcon::errorOutline,
                      icon.translated(box.center() - icon.center()), theme.error.text);
    }
}

} // namespace kiveta

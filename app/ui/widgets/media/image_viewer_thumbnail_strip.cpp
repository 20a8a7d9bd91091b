/*
 * Shows a row of picture buttons in a scroll area without visible bars and keeps the current one
 * centred. setPictures() rebuilds the buttons, and both it and a click go through
 * setCurrentIndex(), which checks the button and then moves the hidden horizontal scroll bar, at
 * once or through m_glide. The index in m_current and the order of m_thumbnails must match the
 * pictures last set. Only a click reports back to the owner, through pictureChosen().
 */
#include "app/ui/widgets/media/image_viewer_thumbnail_strip.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/media/strip_centring.h"
#include "app/ui/widgets/widgets_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// One square button that paints its own picture, dimmed unless it is checked, hovered or focused.
// It keeps the full picture as well as the scaled square, so that the square can be cut again when
// the device scale changes.
class Thumbnail : public QAbstractButton
{
public:
    Thumbnail(const QImage &picture, QWidget *parent)
        : QAbstractButton(parent)
        , m_picture(picture)
    {
        setFixedSize(st.media.thumbnail, st.media.thumbnail);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setCheckable(true);
        // Checking one thumbnail unchecks its siblings under the same parent, so nothing here has
        // to clear the previous one.
        setAutoExclusive(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        const QTransform toDevice = painter.deviceTransform();
        // Takes the larger of the painter's own scale and the device's pixel ratio, so the square
        // is sharp both on a dense screen and when rendered through a scaling painter. A box 54
        // wide at a ratio of 2 gives 108 pixels.
        const int pixels =
            int(std::ceil(box.width() * std::max(std::hypot(toDevice.m11(), toDevice.m12()),
                                                 painter.device()->devicePixelRatioF())));
        // The costly smooth scaling runs only when the pixel size changes. A null picture leaves
        // m_square null, and the plain container colour is painted below.
        if (m_square.width() != pixels && !m_picture.isNull()) {
            m_square = m_picture.copy(centeredSquare(m_picture.width(), m_picture.height()))
                           .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        QPainterPath shape;
        shape.addRoundedRect(box, st.media.thumbnailRadius, st.media.thumbnailRadius);
        painter.save();
        painter.setClipPath(shape);
        if (!isChecked() && !underMouse() && !hasFocus())
            painter.setOpacity(st.media.otherThumbnailOpacity);
        if (m_square.isNull())
            painter.fillRect(box, colours.container);
        else
            painter.drawImage(box, m_square);
        // Drops the clip and the reduced opacity, so the ring is drawn at full strength and is not
        // cut by the clip path.
        painter.restore();
        if (isChecked() || hasFocus()) {
            // A pen is centred on its path, so the path moves in by half the ring's width to keep
            // the whole stroke inside the button. The radius shrinks by as much to stay parallel
            // to the picture's corner.
            const qreal inset = st.media.currentRing / 2.0;
            painter.setPen(
                QPen(isChecked() ? colours.primary : colours.text, st.media.currentRing));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                                    st.media.thumbnailRadius - inset,
                                    st.media.thumbnailRadius - inset);
        }
    }

private:
    QImage m_picture;
    QImage m_square;
};

} // namespace

ImageViewerThumbnailStrip::ImageViewerThumbnailStrip(QWidget *parent)
    : QScrollArea(parent)
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setAccessibleName(QStringLiteral("Миниатюры"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(bandHeight());
    m_layout->setContentsMargins(st.media.stripPadding, st.media.stripPadding,
                                 st.media.stripPadding, st.media.stripPadding);
    m_layout->setSpacing(st.media.thumbnailGap);
    // The row always takes the size its thumbnails need and is never squeezed to the viewport;
    // that surplus width is what there is to scroll.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(m_row);
    // The band is painted behind the row, which a scroll area would fill with the window colour.
    m_row->setAutoFillBackground(false);
    setAlignment(Qt::AlignCenter);
    viewport()->setAutoFillBackground(false);
    m_glide.setDuration(st.centredStrip.moveMs);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_glide.setEasingCurve(easeOut);
    connect(&m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { horizontalScrollBar()->setValue(value.toInt()); });
}

int ImageViewerThumbnailStrip::bandHeight()
{
    return st.media.thumbnail + 2 * st.media.stripPadding;
}

void ImageViewerThumbnailStrip::setPictures(const QList<QImage> &pictures)
{
    // Deleting the buttons also takes them out of the layout, so the new ones start from an empty
    // row.
    qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    for (int i = 0; i < pictures.size(); ++i) {
        auto *thumbnail = new Thumbnail(pictures[i], m_row);
        thumbnail->setAccessibleName(
            QStringLiteral("Фото %1 из %2").arg(i + 1).arg(pictures.size()));
        // The captured i stays right because the list is only ever replaced as a whole. The index
        // is set before the signal, so a listener already reads the new currentIndex().
        connect(thumbnail, &QAbstractButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            emit pictureChosen(i);
        });
        m_layout->addWidget(thumbnail);
        m_thumbnails.append(thumbnail);
    }
    // setCurrentIndex() returns early for -1, so the reset here is what leaves an empty strip
    // without a current picture.
    m_current = -1;
    setCurrentIndex(pictures.isEmpty() ? -1 : 0, false);
}

int ImageViewerThumbnailStrip::centredOffset() const
{
    // With a padding of 8, thumbnails of 54 and gaps of 6, the step is 60 and the centre of index
    // 2 lies at 8 + 120 + 27 = 155. A viewport 200 wide then wants the offset 55, if the scroll
    // range reaches that far.
    const StripGeometry strip{.leadingInset = st.media.stripPadding,
                              .step = st.media.thumbnail + st.media.thumbnailGap,
                              .itemWidth = st.media.thumbnail};
    return centredStripOffset(strip, m_current, viewport()->width(),
                              horizontalScrollBar()->maximum());
}

void ImageViewerThumbnailStrip::setCurrentIndex(int index, bool animated)
{
    // An index outside the row changes nothing: the current picture and a running glide stay as
    // they are.
    if (index < 0 || index >= m_thumbnails.size())
        return;
    m_current = index;
    m_thumbnails[index]->setChecked(true);
    m_row->adjustSize();
    // A glide still running would go on writing its own values to the scroll bar over the new
    // move.
    m_glide.stop();
    if (!animated) {
        // The row's width and the scroll range are known only once the next frame is laid out.
        QTimer::singleShot(0, this, [this] {
            // The offset is worked out when the timer fires, from the index current by then; the
            // strip may have been emptied meanwhile.
            if (m_current >= 0)
                horizontalScrollBar()->setValue(centredOffset());
        });
        return;
    }
    // Starting from the present scroll value lets a move that interrupts a glide go on from where
    // the row stands, without a leap.
    m_glide.setStartValue(horizontalScrollBar()->value());
    m_glide.setEndValue(centredOffset());
    m_glide.start();
}

void ImageViewerThumbnailStrip::wheelEvent(QWheelEvent *event)
{
    // The row only runs sideways: an ordinary wheel turns it too.
    m_glide.stop();
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over an upright one. An ordinary notch is 120 units, so it moves the
    // row by 60 pixels, and a negative delta moves it towards the end.
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - steps / 2);
    // Accepted even at either end of the row, so the wheel never goes on to scroll or turn what
    // lies behind the strip.
    event->accept();
}

void ImageViewerThumbnailStrip::paintEvent(QPaintEvent *)
{
    QColor band = AppPalette::of(palette()).surface;
    band.setAlphaF(st.media.stripOpacity);
    // A scroll area's paint event is for its viewport, so the painter must be opened on that and
    // not on the strip itself.
    QPainter(viewport()).fillRect(viewport()->rect(), band);
}

} // namespace kiveta

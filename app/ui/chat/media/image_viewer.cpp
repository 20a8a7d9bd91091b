/*
 * Lays a viewer over the whole window that shows one picture at a time, with its preview standing
 * in until the file is fetched and decoded. Arrows, keys and the thumbnail strip only set the
 * index in the shared state; its change signal leads to onStateChanged, which starts a load when
 * the index is new, and then to render. render copies the fields to the widgets and ends in place,
 * which lays them out. A generation number ties each load to the picture it was started for.
 * Closing hides the viewer, gives the focus back, emits closed once and defers the deletion.
 */
#include "app/ui/chat/media/image_viewer.h"

#include "app/core/guarded_task.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/media/image_viewer_frame.h"
#include "app/ui/widgets/media/image_viewer_thumbnail_strip.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/text_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

constexpr int kBarHeight = 56;
constexpr int kBarPadding = 8;
constexpr int kIconSize = 24;
constexpr int kArrowMargin = 28;
constexpr int kRingSize = 40;
constexpr double kRingStroke = 3.5;
constexpr int kRetryTop = 120;
constexpr qreal kFramedRadius = 16;
constexpr qreal kBarOpacity = 0.72;
// A little above 1, so a scale that comes back to 1 with a rounding error still counts as not
// zoomed.
constexpr qreal kZoomedAbove = 1.01;
constexpr qreal kDoubleClickScale = 2.5;
constexpr qreal kMaxScale = 5;
// The factor for one wheel notch. From 1 the scale goes to 1.25, then 1.5625, and the eighth notch
// would pass 5 and is held there.
constexpr qreal kWheelStep = 1.25;

// Gives a null image when there is no preview or it does not decode, and the page then paints
// nothing.
QImage previewOf(const AttachmentRecord &record)
{
    return record.preview ? QImage::fromData(*record.preview) : QImage();
}

// The page: the picture kept to its aspect ratio and centred, with round corners while framed.
// A click hands the tap on once it is clear that no double click follows; a double click zooms
// in around its point or back out, the Ctrl wheel zooms between the limits and a drag moves a
// zoomed picture.
class ViewerPage : public QWidget
{
public:
    explicit ViewerPage(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        m_tap.setSingleShot(true);
        m_tap.setInterval(QApplication::doubleClickInterval());
        QObject::connect(&m_tap, &QTimer::timeout, this, [this] {
            if (onTap)
                onTap();
        });
    }

    void setPicture(const QImage &picture, bool framed)
    {
        // Copies of one image share a cache key, so render can hand over the same picture again
        // and again without losing the scaled copy.
        if (picture.cacheKey() != m_picture.cacheKey())
            m_scaled = {};
        m_picture = picture;
        m_framed = framed;
        update();
    }

    bool zoomed() const { return m_scale > kZoomedAbove; }

    void resetZoom()
    {
        m_scale = 1;
        m_pan = {};
        update();
    }

    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Kept for the whole drag: each move is measured from here and not from the move before.
        m_pressAt = event->position();
        m_panAtPress = m_pan;
        m_dragged = false;
        m_afterDoubleClick = false;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !zoomed())
            return;
        const QPointF moved = event->position() - m_pressAt;
        // Movement below the platform's drag distance still counts as a click. Once it is passed
        // the drag goes on, even if the pointer comes back near its start.
        if (moved.manhattanLength() < QApplication::startDragDistance() && !m_dragged)
            return;
        m_dragged = true;
        // Built on the pan at the press, so a pointer that ran past an edge and returns finds the
        // picture under it again.
        m_pan = clampedPan(m_panAtPress + moved);
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release that ends a double click is not a tap of its own.
        if (std::exchange(m_afterDoubleClick, false) || m_dragged)
            return;
        // Letting go outside the page calls the click off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tap.start();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The first click's release has already started the timer, so it is stopped here. The flag
        // then swallows the second release, which would start it again.
        m_tap.stop();
        m_afterDoubleClick = true;
        if (zoomed()) {
            resetZoom();
            return;
        }
        // The tapped point stays where it is while everything around it grows.
        m_scale = kDoubleClickScale;
        // A page point p is drawn at p times the scale plus the pan. For x = 300 the pan is -450,
        // and 300 * 2.5 - 450 is 300 again. The scale is set first because clampedPan takes its
        // limits from it.
        m_pan = clampedPan(-(kDoubleClickScale - 1) * event->position());
        update();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // A wheel turn without Ctrl is left to the parent widget.
        if (!(event->modifiers() & Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        // One notch is 120 units, so finer wheels and touchpads give a fraction of a step. The
        // scale never goes below 1, the fitted size.
        const qreal scale = std::clamp(
            m_scale * std::pow(kWheelStep, event->angleDelta().y() / 120.0), 1.0, kMaxScale);
        const QPointF at = event->position();
        m_pan = clampedPan(at - (at - m_pan) * (scale / m_scale));
        m_scale = scale;
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        // An 800 by 500 picture on a 600 by 600 page becomes 600 by 375, with 112.5 free above and
        // below.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(size(), Qt::KeepAspectRatio);
        const QRectF box(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                         fitted);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_framed) {
            QPainterPath corners;
            corners.addRoundedRect(box, kFramedRadius, kFramedRadius);
            // Set before the zoom transform, so the rounded window stays still while a zoomed
            // picture moves behind it.
            painter.setClipPath(corners);
        }
        if (zoomed()) {
            // Translating before scaling keeps the pan in page pixels, as the mouse handlers
            // compute it.
            painter.translate(m_pan);
            painter.scale(m_scale, m_scale);
            // Drawn from the full picture, since the scaled copy has only the detail of the fitted
            // size.
            painter.drawImage(box, m_picture);
            return;
        }
        // Scaled once per size at the device's pixels rather than on every paint.
        const QSize pixels = (fitted * devicePixelRatioF()).toSize();
        // A new page size or pixel ratio changes the wanted size and so renews the copy: 600 by
        // 375 at ratio 2 asks for 1200 by 750. The ratio can be ignored because the fitted size
        // already has it.
        if (m_scaled.size() != pixels && !pixels.isEmpty())
            m_scaled = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(box, m_scaled.isNull() ? m_picture : m_scaled);
    }

private:
    // A zoomed page still covers itself: its edges never come inside the page.
    QPointF clampedPan(QPointF pan) const
    {
        // At scale 2.5 a page 800 wide allows a horizontal pan from -1200 to 0. At scale 1 both
        // limits are 0, so an unzoomed picture cannot move.
        return {std::clamp(pan.x(), width() * (1 - m_scale), 0.0),
                std::clamp(pan.y(), height() * (1 - m_scale), 0.0)};
    }

    QImage m_picture;
    // Null until the first unzoomed paint, and again after the picture changes.
    QImage m_scaled;
    bool m_framed = false;
    qreal m_scale = 1;
    // The offset of the scaled page from its own corner, so it is zero or negative in both
    // directions.
    QPointF m_pan;
    QPointF m_pressAt;
    QPointF m_panAtPress;
    bool m_dragged = false;
    bool m_afterDoubleClick = false;
    QTimer m_tap;
};

// The bar over the top of the page, on the surface colour the strip uses too.
class ViewerBar : public QWidget
{
public:
    explicit ViewerBar(QWidget *parent)
        : QWidget(parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor band = AppPalette::of(palette()).surface;
        band.setAlphaF(kBarOpacity);
        QPainter(this).fillRect(rect(), band);
    }
};

// The arrows lie over the picture: a round backdrop keeps them seen on any picture.
class ArrowButton : public IconButton
{
public:
    ArrowButton(LineIcon icon, const QString &name, QWidget *parent)
        : IconButton(icon, kIconSize, name, parent)
    {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // At either end of the row the disabled arrow loses its backdrop. The icon is painted last
        // so that it lies on top.
        if (isEnabled()) {
            QColor backdrop = AppPalette::of(palette()).surface;
            backdrop.setAlphaF(kBarOpacity);
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(backdrop);
            painter.drawEllipse(QRectF(rect()));
        }
        IconButton::paintEvent(event);
    }
};

} // namespace

// The parent is the top-level window of the given widget, so the viewer covers all of it and not
// just that widget.
ImageViewer::ImageViewer(std::unique_ptr<AttachmentViewerState> state, QWidget *over)
    : QWidget(over->window())
    , m_state(std::move(state))
{
    setAccessibleName(u"Просмотр фото"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto *page = new ViewerPage(nullptr);
    page->onTap = [this] { toggleControls(); };
    m_page = page;
    m_frame = new ImageViewerFrame(m_page, this);

    m_bar = new ViewerBar(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(kBarPadding, 0, kBarPadding, 0);
    m_close = new IconButton(LineIcon::close, kIconSize, u"Закрыть"_s, m_bar);
    m_title = new QLabel(m_bar);
    m_save = new IconButton(LineIcon::download, kIconSize, u"Сохранить как…"_s, m_bar);
    m_open =
        new IconButton(LineIcon::openInNew, kIconSize, u"Открыть в другом приложении"_s, m_bar);
    bar->addWidget(m_close);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_save);
    bar->addWidget(m_open);

    m_previous = new ArrowButton(LineIcon::chevronLeft, u"Предыдущее фото"_s, this);
    m_next = new ArrowButton(LineIcon::chevronRight, u"Следующее фото"_s, this);
    m_ring = new ProgressRing(kRingSize, kRingStroke, this);
    m_ring->setAccessibleName(u"Загрузка"_s);
    m_retry = new TextButton(u"Не загрузилось — ещё раз"_s, this);
    m_strip = new ImageViewerThumbnailStrip(this);
    // A file without a preview still adds a null image, which keeps the strip's positions equal to
    // the file indexes.
    QList<QImage> previews;
    for (const AttachmentRecord &file : m_state->files())
        previews.append(previewOf(file));
    m_strip->setPictures(previews);

    connect(m_close, &QAbstractButton::clicked, this, &ImageViewer::closeViewer);
    connect(m_previous, &QAbstractButton::clicked, this, &ImageViewer::showPrevious);
    connect(m_next, &QAbstractButton::clicked, this, &ImageViewer::showNext);
    connect(m_save, &QAbstractButton::clicked, this,
            [this] { spawnGuarded(m_state->saveCurrent(), CrashSource::widget); });
    connect(m_open, &QAbstractButton::clicked, this,
            [this] { spawnGuarded(m_state->openCurrent(), CrashSource::widget); });
    connect(m_retry, &QAbstractButton::clicked, this, &ImageViewer::load);
    connect(m_strip, &ImageViewerThumbnailStrip::pictureChosen, this,
            [this](int index) { m_state->setIndex(index); });
    connect(m_state.get(), &AttachmentViewerState::changed, this, &ImageViewer::onStateChanged);

    // No layout holds the viewer, so it watches the window to follow its size.
    window()->installEventFilter(this);
    setGeometry(window()->rect());
    // Starts the first load. It has to come after all the child widgets are made, because render
    // touches each of them.
    onStateChanged();
    // Read before the viewer takes the focus, or it would remember itself.
    m_focusBefore = QApplication::focusWidget();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

ImageViewer::~ImageViewer()
{
    m_state->close();
    // Whoever waits for the viewer learns of its end even when its window took it down.
    if (!m_closing)
        emit closed();
}

bool ImageViewer::zoomed() const
{
    // The cast holds because the constructor puts nothing but a ViewerPage in m_page.
    return static_cast<const ViewerPage *>(m_page)->zoomed();
}

void ImageViewer::showPrevious()
{
    if (m_state->index() > 0)
        m_state->setIndex(m_state->index() - 1);
}

void ImageViewer::showNext()
{
    if (m_state->index() + 1 < m_state->files().size())
        m_state->setIndex(m_state->index() + 1);
}

void ImageViewer::toggleControls()
{
    m_controlsShown = !m_controlsShown;
    render();
    // The strip is told the current picture again after render has made it visible.
    if (m_controlsShown)
        m_strip->setCurrentIndex(m_state->index(), false);
}

void ImageViewer::closeViewer()
{
    if (m_closing)
        return;
    // Set before anything else, so a second call during the steps below returns at once and the
    // destructor does not emit closed again.
    m_closing = true;
    m_state->close();
    hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    emit closed();
    // Deferred because this often runs inside the viewer's own key handler or a click of its
    // button.
    deleteLater();
}

void ImageViewer::onStateChanged()
{
    // The state also reports changes that keep the index, such as becoming busy. Those only
    // redraw, and the zoom and the loaded picture stay.
    if (m_state->index() != m_shownIndex) {
        const bool first = m_shownIndex < 0;
        m_shownIndex = m_state->index();
        static_cast<ViewerPage *>(m_page)->resetZoom();
        m_strip->setCurrentIndex(m_shownIndex, !first);
        load();
    }
    render();
}

void ImageViewer::load()
{
    // Makes results of earlier loads stale. If picture 1 loads as generation 1 and the user pages
    // to picture 0 as generation 2, the late result for 1 no longer matches and is dropped.
    const int generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    // Shows the preview at once. The value() lookup gives an empty record for an index out of
    // range instead of failing.
    m_picture = previewOf(m_state->files().value(m_state->index()));
    render();
    spawnGuarded(loadCurrent(generation), CrashSource::widget);
}

QCoro::Task<void> ImageViewer::loadCurrent(int generation)
{
    // The viewer may be deleted while the fetch is under way, so this guard is tested before any
    // member is read again.
    QPointer<ImageViewer> self(this);
    QImage image;
    try {
        // An exception leaves the image null, which the code below treats as a failed load.
        image = co_await m_state->currentImage();
    } catch (...) {
        // The page keeps its preview and offers another try.
    }
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A file that does not decode as a picture is shown as a failed load, its preview kept.
    m_failed = image.isNull();
    if (!image.isNull())
        m_picture = image;
    render();
}

// Call it after changing any field that is shown; no other method sets what the title, arrows,
// ring and retry button show.
void ImageViewer::render()
{
    const bool several = multi();
    const int count = int(m_state->files().size());
    const int index = m_state->index();
    const bool busy = m_state->busy();
    // The state counts from 0 and the text from 1: index 1 of two files reads 2 из 2. A single
    // picture has no title.
    m_title->setText(several ? u"%1 из %2"_s.arg(index + 1).arg(count) : QString());
    m_page->setAccessibleName(u"Фото %1 из %2"_s.arg(index + 1).arg(count));
    static_cast<ViewerPage *>(m_page)->setPicture(m_picture, m_controlsShown);
    m_bar->setVisible(m_controlsShown);
    m_save->setEnabled(!busy);
    m_open->setEnabled(!busy);
    m_previous->setVisible(several && m_controlsShown);
    m_next->setVisible(several && m_controlsShown);
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < count);
    m_strip->setVisible(several && m_controlsShown);
    // The ring stands for saving and opening as well as for loading.
    m_ring->setVisible(m_loading || busy);
    m_retry->setVisible(m_failed && !m_loading);
    m_frame->setFramed(m_controlsShown);
    // Depends on the number of files and not on whether the strip is visible right now.
    m_frame->setBottomInset(several ? ImageViewerThumbnailStrip::bandHeight() : 0);
    // Comes last because it reads the page area from the frame that was just set up.
    place();
}

void ImageViewer::place()
{
    const QRect area = rect();
    // The frame gets its size first, since the arrows, ring and retry button are placed from the
    // page area inside it.
    m_frame->setGeometry(area);
    m_bar->setGeometry(0, 0, area.width(), kBarHeight);
    m_strip->setGeometry(0, area.height() - ImageViewerThumbnailStrip::bandHeight(), area.width(),
                         ImageViewerThumbnailStrip::bandHeight());
    const QRect pages = m_frame->pages()->geometry();
    const QSize arrow = m_previous->sizeHint();
    // Centres the arrows on the page area and not on the window: with its middle at 300 and an
    // arrow 40 high, the top is 280.
    const int arrowTop = pages.center().y() - arrow.height() / 2;
    m_previous->setGeometry(QRect(QPoint(kArrowMargin, arrowTop), arrow));
    m_next->setGeometry(
        QRect(QPoint(area.width() - kArrowMargin - arrow.width(), arrowTop), arrow));
    const QSize ring = m_ring->sizeHint();
    m_ring->setGeometry(QRect(pages.center() - QPoint(ring.width() / 2, ring.height() / 2), ring));
    const QSize retry = m_retry->sizeHint();
    m_retry->setGeometry(
        QRect(QPoint(pages.center().x() - retry.width() / 2, pages.top() + kRetryTop), retry));
    // The last one raised is on top, so the ring and the retry button lie above the bar, arrows
    // and strip.
    m_bar->raise();
    m_previous->raise();
    m_next->raise();
    m_strip->raise();
    m_ring->raise();
    m_retry->raise();
}

bool ImageViewer::event(QEvent *event)
{
    // The viewer's keys are its own while it is shown, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Left || key == Qt::Key_Right) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent then handles.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool ImageViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The new geometry brings on resizeEvent, which lays the children out again. The event itself
    // is passed on, so the window still handles it.
    if (watched == window() && event->type() == QEvent::Resize)
        setGeometry(window()->rect());
    return QWidget::eventFilter(watched, event);
}

void ImageViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        closeViewer();
        return;
    case Qt::Key_Left:
        showPrevious();
        return;
    case Qt::Key_Right:
        showNext();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ImageViewer::resizeEvent(QResizeEvent *)
{
    place();
}

} // namespace kiveta

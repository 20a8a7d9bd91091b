/*
 * Shows the message list and turns scrolling, keys and clicks into calls on the layout, which owns
 * the geometry and the scroll offset. Whatever moves the layout is followed by afterChange(),
 * which copies the offset to the scroll bar, decides on the jump button, may ask for older rows
 * and schedules a repaint. Painting draws the visible rows through the provider and queues one
 * report, which later tells assistive tools and the owner what was on screen. The scroll bar
 * mirrors the layout and drives it only when the reader moves it.
 */
#include "app/ui/chat/message_list/message_list_view.h"

#include "app/ui/chat/message_list/accessible_message_list.h"
#include "app/ui/chat/message_list/jump_to_latest_button.h"
#include "app/ui/chat/message_list/message_list_style.h"
#include "app/ui/chat/message_list/message_row_provider.h"
#include "app/ui/chat/views/new_messages_divider.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <utility>

namespace kiveta {

namespace {

constexpr const auto &st = style::kMessageList;

// Qt offers factories a class name along with the object. Null for other names leaves them to
// other factories, and the name check is what makes the cast valid.
QAccessibleInterface *accessibleMessageList(const QString &key, QObject *object)
{
    if (key != QLatin1String(MessageListView::staticMetaObject.className()))
        return nullptr;
    return new AccessibleMessageList(static_cast<MessageListView *>(object));
}

} // namespace

MessageListView::MessageListView(MessageRowProvider *provider, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_provider(provider)
    , m_layout(provider)
    , m_latestButton(new JumpToLatestButton(this))
{
    installAccessibleFactory(&accessibleMessageList);
    setAccessibleName(QStringLiteral("Сообщения"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(st.lineStep);
    m_latestButton->hide();
    connect(m_latestButton, &QAbstractButton::clicked, this, [this] { scrollToLatest(true); });
    m_latestAnimation.setDuration(st.latestAnimationMs);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The curve starts fast and slows down towards the latest row.
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_latestAnimation.setEasingCurve(easeOut);
    connect(&m_latestAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                // Setting the start and end values for the next glide can change the current value
                // while the animation is stopped; such a value must not scroll the list.
                if (m_latestAnimation.state() != QAbstractAnimation::Running)
                    return;
                m_layout.scrollTo(value.toInt());
                afterChange();
            });
    connect(&m_latestAnimation, &QVariantAnimation::finished, this, [this] {
        m_layout.scrollToLatest();
        afterChange();
    });
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(st.highlightMs);
    connect(&m_highlightTimer, &QTimer::timeout, this, &MessageListView::endHighlight);
    m_layout.setDividerHeight(NewMessagesDivider::height(font()));
    m_layout.setViewport(viewport()->width(), viewport()->height());
}

void MessageListView::reset(int splitIndex, bool openAtSplit, bool showDivider)
{
    // Forgetting the last report lets the same keys be told again after a reset.
    m_lastSeen.clear();
    m_olderWanted = false;
    m_layout.reset(splitIndex, openAtSplit, showDivider);
    afterChange();
}

void MessageListView::rowsInserted(int first, int count)
{
    // An older page came in: the next approach to the top may ask again.
    if (first == 0 && count > 0)
        m_olderWanted = false;
    // The flag above is cleared before this, so if the view is still within a screen of the top
    // once the rows are in, afterChange() asks for the next page at once.
    m_layout.rowsInserted(first, count);
    afterChange();
}

void MessageListView::rowsRemoved(int first, int count)
{
    m_layout.rowsRemoved(first, count);
    afterChange();
}

void MessageListView::rowChanged(int index)
{
    m_layout.rowChanged(index);
    afterChange();
}

void MessageListView::scrollToLatest(bool animated)
{
    m_latestAnimation.stop();
    // A hidden list has no glide to show. At the end already, the call is still needed, because it
    // makes the layout follow new rows.
    if (!animated || !isVisible() || m_layout.atLatest()) {
        m_layout.scrollToLatest();
        afterChange();
        return;
    }
    m_latestAnimation.setStartValue(m_layout.scrollOffset());
    m_latestAnimation.setEndValue(m_layout.maxScroll());
    m_latestAnimation.start();
}

bool MessageListView::jumpToKey(const QString &key)
{
    m_latestAnimation.stop();
    // For an unknown key an earlier highlight and its timer stay as they were, though a running
    // glide has been stopped.
    if (!m_layout.jumpTo(key))
        return false;
    m_highlightedKey = key;
    // Starting a running timer restarts it, so a second jump gets its full time.
    m_highlightTimer.start();
    afterChange();
    return true;
}

void MessageListView::setUnreadCount(int count)
{
    m_latestButton->setCount(count);
}

void MessageListView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void MessageListView::endHighlight()
{
    m_highlightedKey.clear();
    viewport()->update();
}

// Must run after each change to the layout; otherwise scroll bar, button and picture would show
// the old state.
void MessageListView::afterChange()
{
    syncScrollBar();
    // With a 300 pixel viewport the button shows by itself from 451 pixels above the end, as 1.5
    // screens are 450 and the comparison is strict. Rows that arrived below show it at any
    // distance.
    const bool show = !m_layout.atLatest() && (m_layout.rowsArrivedBelow() ||
                                               m_layout.maxScroll() - m_layout.scrollOffset() >
                                                   st.buttonScreens * m_layout.viewportHeight());
    m_latestButton->setVisible(show);
    // One request is made per approach: the flag holds until rows go in at index 0 or the list is
    // reset. Content that does not fill the viewport makes no request.
    if (!m_olderWanted && m_layout.rowCount() > 0 &&
        m_layout.scrollOffset() < st.olderRowsScreens * m_layout.viewportHeight() &&
        m_layout.maxScroll() > 0) {
        // Set before the signal, so a slot that changes the list directly does not set off the
        // same request again.
        m_olderWanted = true;
        emit olderRowsWanted();
    }
    viewport()->update();
}

void MessageListView::syncScrollBar()
{
    // Changing the bar's range or value calls scrollContentsBy() at once. Without the flag our own
    // update would count as a scroll by the reader, stop the glide and come back here.
    m_syncing = true;
    QScrollBar *bar = verticalScrollBar();
    // The range comes before the value, which the bar would otherwise clamp to the old range.
    bar->setRange(0, m_layout.maxScroll());
    bar->setPageStep(std::max(1, m_layout.viewportHeight()));
    bar->setValue(m_layout.scrollOffset());
    m_syncing = false;
}

void MessageListView::placeButton()
{
    const QRect circle = m_latestButton->circleRect();
    // It is the circle, not the button widget, that keeps the margin. With the viewport's edge at
    // 400 and the circle ending at 48 inside the button, the button goes to x = 400 - 12 - 48 =
    // 340.
    m_latestButton->move(viewport()->geometry().right() + 1 - st.buttonMargin - circle.right() - 1,
                         viewport()->geometry().bottom() + 1 - st.buttonMargin - circle.bottom() -
                             1);
    m_latestButton->raise();
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_layout.setViewport(viewport()->width(), viewport()->height());
    placeButton();
    afterChange();
}

void MessageListView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_layout.setDividerHeight(NewMessagesDivider::height(font()));
        afterChange();
    }
}

void MessageListView::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    // The reader took over.
    m_latestAnimation.stop();
    // The bar's absolute value is used instead of the deltas, so rounding or missed steps cannot
    // add up.
    m_layout.scrollTo(verticalScrollBar()->value());
    afterChange();
}

void MessageListView::keyPressEvent(QKeyEvent *event)
{
    // A 300 pixel viewport moves by 260 and keeps 40 of the previous screen; a 60 pixel one moves
    // by 40, not 20.
    const int page = std::max(st.lineStep, m_layout.viewportHeight() - st.pageOverlap);
    switch (event->key()) {
    case Qt::Key_PageUp:
        m_layout.scrollBy(-page);
        break;
    case Qt::Key_PageDown:
        m_layout.scrollBy(page);
        break;
    case Qt::Key_Up:
        m_layout.scrollBy(-st.lineStep);
        break;
    case Qt::Key_Down:
        m_layout.scrollBy(st.lineStep);
        break;
    case Qt::Key_Home:
        m_layout.scrollTo(0);
        break;
    case Qt::Key_End:
        m_layout.scrollToLatest();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Keys that are not handled have returned by now and leave a glide running; the handled ones
    // end it so that its next value does not undo them.
    m_latestAnimation.stop();
    event->accept();
    afterChange();
}

std::optional<MessageListLayout::Row> MessageListView::rowAt(const QPoint &position) const
{
    for (const MessageListLayout::Row &row : m_layout.visibleRows())
        if (row.rect.contains(position))
            return row;
    return std::nullopt;
}

void MessageListView::mousePressEvent(QMouseEvent *event)
{
    const auto row = rowAt(event->position().toPoint());
    // The key is kept, not the index, since rows may go in or out before the release. A press
    // outside the rows stores an empty key, which matches nothing.
    m_pressedKey = row ? m_layout.keyAt(row->index) : QString();
    QAbstractScrollArea::mousePressEvent(event);
}

// A click is a press and a release on one row; a release elsewhere, after the rows moved
// under the pointer, is none.
void MessageListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Cleared whatever the outcome, so an old press cannot pair with a later release.
    const QString pressed = std::exchange(m_pressedKey, QString());
    const auto row = rowAt(position);
    if (row && !pressed.isEmpty() && m_layout.keyAt(row->index) == pressed) {
        // The provider gets a point relative to its row: a release at (17, 207) on a row at (12,
        // 200) arrives as (5, 7).
        m_provider->click(row->index, position - row->rect.topLeft(), event->button());
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void MessageListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const AppPalette colours = AppPalette::of(palette());
    painter.fillRect(event->rect(), colours.window);
    if (m_layout.rowCount() == 0) {
        painter.setPen(colours.secondaryText);
        painter.drawText(viewport()->rect().adjusted(st.emptyTextMargin, 0, -st.emptyTextMargin, 0),
                         Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        // Leaves before a report is queued, so painting the empty text reports no rows.
        return;
    }
    const QRect divider = m_layout.dividerRect();
    if (divider.intersects(event->rect()))
        NewMessagesDivider::paint(painter, divider, font(), colours.primary);
    for (const MessageListLayout::Row &row : m_layout.visibleRows()) {
        if (!row.rect.intersects(event->rect()))
            continue;
        MessageRowState state;
        // Compared by key, so the highlight stays with its message when indexes shift.
        state.highlighted =
            !m_highlightedKey.isEmpty() && m_layout.keyAt(row.index) == m_highlightedKey;
        painter.save();
        // Confines the provider to its own row within the clip already set; the save and restore
        // around it keep its painter changes from reaching the next row.
        painter.setClipRect(row.rect, Qt::IntersectClip);
        m_provider->paint(painter, row.rect, row.index, state);
        painter.restore();
    }
    // Seen is decided on what a paint showed, and told after it, never while painting.
    if (!m_reportQueued) {
        // Several paints before the event loop runs share one report.
        m_reportQueued = true;
        QTimer::singleShot(0, this, &MessageListView::reportSeen);
    }
}

void MessageListView::reportSeen()
{
    // Lowered first, so a paint caused by the slots below can queue a new report.
    m_reportQueued = false;
    QList<int> visible;
    for (const MessageListLayout::Row &row : m_layout.visibleRows())
        visible.append(row.index);
    if (visible != m_lastVisible) {
        m_lastVisible = visible;
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    const QStringList keys = m_layout.seenKeys();
    if (keys.isEmpty() || keys == m_lastSeen)
        return;
    // Stored before the signal, so a nested report of the same keys finds them already told.
    m_lastSeen = keys;
    emit rowsSeen(keys);
}

} // namespace kiveta

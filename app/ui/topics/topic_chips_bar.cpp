/*
 * Lays topic chips in a row that scrolls sideways and passes their clicks and holds on as signals.
 * A click does not move the selection: the owner answers the signal by calling setTopics(), which
 * matches the present chips to the new rows by key, then reuses, creates or deletes them. One
 * event filter serves both the scroll viewport, where it handles the wheel, and the chips, where
 * it handles focus and the arrow keys. The bar paints the strip itself, behind a row that fills no
 * background.
 */
#include "app/ui/topics/topic_chips_bar.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topic_chip.h"
#include "app/ui/topics/topics_style.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kiveta {

namespace {

constexpr const auto &st = style::kTopics.chips;

// The prefix keeps a topic whose id is "all" apart from the "Всё" chip. The general topic, with
// its empty id, gets the key "topic-".
QString keyOf(const std::optional<TopicWithCounts> &row)
{
    return row ? QStringLiteral("topic-") + row->topic.id : QStringLiteral("all");
}

} // namespace

TopicChipsBar::TopicChipsBar(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Топики"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *outer = new QHBoxLayout(this);
    // The margins leave the outline free on each side. Together with the fixed height of the
    // scroll area they add up to marginTop + stripHeight, the height sizeHint() gives.
    outer->setContentsMargins(st.marginLeft + st.outlineWidth, st.marginTop + st.outlineWidth,
                              st.marginRight + st.outlineWidth, st.outlineWidth);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFixedHeight(st.stripHeight - 2 * st.outlineWidth);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(st.rowPadding - st.outlineWidth, 0,
                                 st.rowPadding - st.outlineWidth, 0);
    m_layout->setSpacing(st.chipGap);
    // The stretch stays last and keeps the chips to the left; chips are inserted at indexes before
    // it.
    m_layout->addStretch(1);
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll);
    // The "Всё" chip is made once, here, and setTopics() counts on finding it among the chips.
    m_chips.append(makeChip());
    m_layout->insertWidget(0, m_chips.first());
    m_chips.first()->setRow(std::nullopt);
    m_chips.first()->setSelected(true);
}

QSize TopicChipsBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), st.marginTop + st.stripHeight);
}

TopicChip *TopicChipsBar::makeChip()
{
    auto *chip = new TopicChip(m_row);
    chip->installEventFilter(this);
    // The row is read when the click comes, not when the chip is made, so a reused chip reports
    // its present topic.
    connect(chip, &QAbstractButton::clicked, this, [this, chip] {
        if (chip->row())
            emit topicSelected(chip->row()->topic.id);
        else
            emit allSelected();
    });
    connect(chip, &TopicChip::holdRequested, this, [this, chip] {
        if (chip->row() && !chip->row()->topic.id.isEmpty())
            emit editRequested(chip->row()->topic);
    });
    return chip;
}

void TopicChipsBar::setTopics(const QList<TopicWithCounts> &rows,
                              const std::optional<QString> &selected)
{
    // Chips are kept by topic, so a chip whose selection changes animates instead of being
    // replaced.
    QHash<QString, TopicChip *> old;
    for (TopicChip *chip : std::as_const(m_chips))
        old.insert(keyOf(chip->row()), chip);
    // take() removes what it finds, so the chips left in the map after the loop are those whose
    // topics are gone.
    QList<TopicChip *> chips{old.take(keyOf(std::nullopt))};
    for (const TopicWithCounts &row : rows) {
        TopicChip *chip = old.take(keyOf(row));
        if (!chip)
            chip = makeChip();
        chip->setRow(row);
        chips.append(chip);
    }
    for (TopicChip *gone : std::as_const(old))
        delete gone;
    for (int i = 0; i < chips.size(); ++i) {
        // Inserting a chip that is already in the layout moves it, which puts kept chips into the
        // new order.
        m_layout->insertWidget(i, chips[i]);
        chips[i]->show();
        // No selection means "Всё", while a selected empty id means the general topic. An id that
        // matches no row leaves every chip unselected.
        const bool isSelected =
            chips[i]->row() ? selected && *selected == chips[i]->row()->topic.id : !selected;
        // Comes after show(), because a chip animates only when visible; in a visible bar a new
        // chip that is selected fades in too.
        chips[i]->setSelected(isSelected);
    }
    m_chips = chips;
    for (int i = 1; i < m_chips.size(); ++i)
        setTabOrder(m_chips[i - 1], m_chips[i]);
}

QRectF TopicChipsBar::stripRect() const
{
    // The outline is drawn centred on this rectangle, so half its width is taken off each side to
    // keep it within the strip.
    const qreal half = st.outlineWidth / 2.0;
    return QRectF(st.marginLeft, st.marginTop, width() - st.marginLeft - st.marginRight,
                  st.stripHeight)
        .adjusted(half, half, -half, -half);
}

void TopicChipsBar::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours.outline, st.outlineWidth));
    painter.setBrush(colours.raised);
    painter.drawRoundedRect(stripRect(), st.stripRadius, st.stripRadius);
}

bool TopicChipsBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // The row only scrolls sideways, so an ordinary wheel turns it too.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // A sideways delta wins over a vertical one. One usual wheel step down, -120, moves the
        // row 60 pixels on; the scroll bar keeps the value within its range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        return true;
    }
    auto *chip = qobject_cast<TopicChip *>(watched);
    if (!chip)
        return false;
    if (event->type() == QEvent::FocusIn) {
        // Brings a chip reached by keyboard into view, with the row's padding beside it.
        m_scroll->ensureWidgetVisible(chip, st.rowPadding, 0);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        const qsizetype at = m_chips.indexOf(chip);
        const qsizetype next = at + (key == Qt::Key_Right ? 1 : -1);
        if (next >= 0 && next < m_chips.size())
            m_chips[next]->setFocus(Qt::TabFocusReason);
        // Swallowed at either end of the row too, so the button's own arrow key handling does not
        // move the focus elsewhere.
        return true;
    }
    return false;
}

} // namespace kiveta

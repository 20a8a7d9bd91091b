/*
 * Lays out a caption, with a ring before it while loading, as one block centred in the widget.
 * placementFor computes both rectangles and the height for a width; heightForWidth, sizeHint and
 * place all rely on it, so the size asked for agrees with what is laid out. A change of note, size
 * or font leads back to place.
 */
#include "app/ui/chat/views/feed_note_line.h"

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/views_style.h"
#include "app/ui/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatViews.feedNote;

} // namespace

FeedNoteLine::FeedNoteLine(FeedNote note, QWidget *parent)
    : QWidget(parent)
    , m_note(note)
    , m_ring(new ProgressRing(st.ring, st.ringStroke, this))
    , m_label(new QLabel(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(captionFont());
    // The placeholder role is the secondary text colour, and follows a change of theme.
    m_label->setForegroundRole(QPalette::PlaceholderText);
    // Comes last because it measures the text with the label's font and wrapping set above.
    setNote(note);
}

QString FeedNoteLine::textOf(FeedNote note)
{
    switch (note) {
    case FeedNote::loading:
        return QStringLiteral("Загружаю…");
    case FeedNote::offline:
        return QStringLiteral("Нет сети — новые сообщения не загружены");
    }
    // Reached only for a value outside the enumerators. There is no default case, so a compiler
    // can warn when a new note has no text.
    return {};
}

void FeedNoteLine::setNote(FeedNote note)
{
    // Stored before place(), which reads it to decide whether to keep room for the ring.
    m_note = note;
    m_label->setText(textOf(note));
    m_ring->setVisible(note == FeedNote::loading);
    updateGeometry();
    // Needed besides updateGeometry(): if the parent leaves the size as it is, no resize event
    // arrives to move the children.
    place();
}

bool FeedNoteLine::ringShown() const
{
    // Asks relative to this widget, so the answer is right even before the line itself is on
    // screen.
    return m_ring->isVisibleTo(this);
}

QFont FeedNoteLine::captionFont() const
{
    return BubbleTheme::from(AppPalette::of(palette()), font()).caption;
}

FeedNoteLine::Placement FeedNoteLine::placementFor(int width) const
{
    const bool ring = m_note == FeedNote::loading;
    const int lead = ring ? st.ring + st.ringGap : 0;
    // Takes both insets and the ring's share off the width. With insets of 24 and no ring, 160
    // leaves 112. At least 1, so a very narrow widget still gives the label a valid width.
    const int room = std::max(1, width - 2 * st.paddingX - lead);
    const QFontMetrics metrics(m_label->font());
    // One pixel more than the advance: a label given exactly its text's width may still wrap.
    const int textWidth = std::min(room, metrics.horizontalAdvance(m_label->text()) + 1);
    const int textHeight = m_label->heightForWidth(textWidth);
    const int rowHeight = std::max(ring ? st.ring : 0, textHeight);
    // Ring, gap and text are centred as one block; without a ring lead is 0 and the text alone is
    // centred.
    const int left = (width - lead - textWidth) / 2;
    Placement p;
    p.ring = QRect(left, st.paddingY + (rowHeight - st.ring) / 2, st.ring, st.ring);
    p.text = QRect(left + lead, st.paddingY + (rowHeight - textHeight) / 2, textWidth, textHeight);
    p.height = rowHeight + 2 * st.paddingY;
    return p;
}

int FeedNoteLine::heightForWidth(int width) const
{
    return placementFor(width).height;
}

QSize FeedNoteLine::sizeHint() const
{
    const QFontMetrics metrics(m_label->font());
    const int lead = m_note == FeedNote::loading ? st.ring + st.ringGap : 0;
    // Adds the same extra pixel as placementFor, so at this width the text fits on one line.
    const int width = 2 * st.paddingX + lead + metrics.horizontalAdvance(m_label->text()) + 1;
    return QSize(width, heightForWidth(width));
}

void FeedNoteLine::place()
{
    const Placement p = placementFor(width());
    m_ring->setGeometry(p.ring);
    m_label->setGeometry(p.text);
}

void FeedNoteLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FeedNoteLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The label has a font of its own, so it has to be derived again from the widget's new
        // one.
        m_label->setFont(captionFont());
        updateGeometry();
        place();
    }
}

} // namespace kiveta

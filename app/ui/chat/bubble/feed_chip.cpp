/*
 * Sizes and paints a one-line chip centred over a message row. set() comes first, then layOut()
 * for the row's width, which fixes the box and the label's place; paint() only shifts them, so a
 * new width or text needs layOut() again.
 */
#include "app/ui/chat/bubble/feed_chip.h"

#include "app/ui/chat/bubble/bubble_style.h"

#include <QPainter>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

} // namespace

void FeedChip::set(Kind kind, const QString &text, const BubbleTheme &theme)
{
    m_kind = kind;
    m_text = text;
    m_label.set(text, theme.chip, st.chipLineHeight, 1);
}

qreal FeedChip::layOut(qreal width)
{
    const qreal above = m_kind == Kind::day ? st.dayChipMargin : 0;
    const qreal below = m_kind == Kind::day ? st.dayChipMargin : st.topicChipBottom;
    // At least 1, so a row narrower than the padding still gives the label a positive width.
    const qreal textHeight = m_label.layOut(std::max<qreal>(1, width - 2 * st.chipPaddingX));
    const qreal chipWidth = m_label.naturalWidth() + 2 * st.chipPaddingX;
    const qreal chipHeight = textHeight + 2 * st.chipPaddingY;
    // A label 80 wide with padding 10 in a row of 400 makes a chip 100 wide at x 150.
    m_box = QRectF((width - chipWidth) / 2, above, chipWidth, chipHeight);
    m_labelAt = m_box.topLeft() + QPointF(st.chipPaddingX, st.chipPaddingY);
    return above + chipHeight + below;
}

void FeedChip::paint(QPainter &painter, QPointF topLeft, const BubbleTheme &theme) const
{
    const bool day = m_kind == Kind::day;
    painter.setPen(Qt::NoPen);
    painter.setBrush(day ? theme.neutral.fill : theme.accent.fill);
    painter.drawRoundedRect(m_box.translated(topLeft), st.chipRadius, st.chipRadius);
    m_label.paint(painter, topLeft + m_labelAt, day ? theme.secondaryText : theme.accent.text);
}

} // namespace kiveta

/*
 * Builds, measures and paints a reaction chip as a pill holding an emoji, a label or both. The two
 * factories decide which parts are present, and an empty string means that the part takes no room.
 * size() and paint() walk the same paddings, gap and fonts, so a change to one has to be made in
 * the other or the label no longer fits its box.
 */
#include "app/ui/chat/bubble/reaction_chip.h"

#include "app/ui/chat/bubble/bubble_style.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

// Shared by size() and paint(), because the bolder weight changes the label's width.
QFont countFont(const BubbleTheme &theme)
{
    QFont font = theme.meta;
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ReactionChip ReactionChip::forEmoji(const QString &emoji, int count, bool selected)
{
    // A count of 1 leaves the label empty, while 2 gives "2".
    return {emoji, count > 1 ? QString::number(count) : QString(), selected};
}

ReactionChip ReactionChip::more(int hidden)
{
    return {QString(), QStringLiteral("+") + QString::number(hidden), false};
}

QSizeF ReactionChip::size(const BubbleTheme &theme) const
{
    qreal width = 2 * st.reactionPaddingX;
    if (!emoji.isEmpty())
        width += QFontMetricsF(theme.emoji).horizontalAdvance(emoji);
    // The gap counts only between two parts: with padding 8, emoji 18, gap 4 and label 10 the
    // width is 48, while a chip with just a 14 wide label gets 30.
    if (!label.isEmpty())
        width += QFontMetricsF(countFont(theme)).horizontalAdvance(label) +
                 (emoji.isEmpty() ? 0 : st.reactionCountGap);
    return {width, st.reactionHeight};
}

void ReactionChip::paint(QPainter &painter, const QRectF &box, const BubbleTheme &theme) const
{
    const qreal radius = st.reactionHeight / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(selected
                       ? QPen(withOpacity(theme.mainText, st.reactionBorderOpacity), st.chipBorder)
                       : QPen(Qt::NoPen));
    painter.setBrush(selected ? theme.accent.fill : theme.neutral.fill);
    // A pen is centred on the outline, so the box shrinks by half the border on each side to keep
    // the whole stroke inside it.
    painter.drawRoundedRect(selected ? box.adjusted(st.chipBorder / 2, st.chipBorder / 2,
                                                    -st.chipBorder / 2, -st.chipBorder / 2)
                                     : box,
                            radius, radius);
    qreal x = box.left() + st.reactionPaddingX;
    if (!emoji.isEmpty()) {
        painter.setFont(theme.emoji);
        painter.setPen(theme.secondaryText);
        const qreal width = QFontMetricsF(theme.emoji).horizontalAdvance(emoji);
        painter.drawText(QRectF(x, box.top(), width, box.height()), Qt::AlignCenter, emoji);
        x += width + st.reactionCountGap;
    }
    if (!label.isEmpty()) {
        painter.setFont(countFont(theme));
        painter.setPen(selected ? theme.accent.text : theme.secondaryText);
        painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    painter.restore();
}

} // namespace kiveta

/*
 * Measures and draws a text button with the same font, so a box of the measured size fits the
 * label that is centred in it; the caller places the box and picks the colour.
 */
#include "app/ui/chat/bubble/bubble_action_button.h"

#include "app/ui/chat/bubble/bubble_style.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

QFont labelFont(const BubbleTheme &theme)
{
    QFont font = theme.meta;
    font.setWeight(QFont::Bold);
    font.setUnderline(true);
    return font;
}

} // namespace

QSizeF BubbleActionButton::size(const BubbleTheme &theme) const
{
    const QFontMetricsF metrics(labelFont(theme));
    // The padding counts on both sides: a label 60 wide with padding 8 gives 76.
    return {metrics.horizontalAdvance(label) + 2 * st.actionPaddingX,
            metrics.height() + 2 * st.actionPaddingY};
}

void BubbleActionButton::paint(QPainter &painter, const QRectF &box, const QColor &colour,
                               const BubbleTheme &theme) const
{
    painter.save();
    painter.setFont(labelFont(theme));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, label);
    painter.restore();
}

} // namespace kiveta

/*
 * Paints the unread divider as a centred caption between two accent lines and tells how tall it
 * is. Height and painting derive the same bolder font from the caller's base font, so both need
 * the same base for the caption to fit the rectangle it gets.
 */
#include "app/ui/chat/message_list/unread_divider.h"

#include "app/ui/chat/message_list/message_list_style.h"

#include <QFontMetrics>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kMessageList;

} // namespace

QString UnreadDivider::text()
{
    return QStringLiteral("Новые сообщения");
}

QFont UnreadDivider::font(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

int UnreadDivider::height(const QFont &base)
{
    return QFontMetrics(font(base)).height() + 2 * st.dividerPaddingY;
}

void UnreadDivider::paint(QPainter &painter, const QRect &rect, const QFont &base,
                          const QColor &accent)
{
    const QFont textFont = font(base);
    const int textWidth = QFontMetrics(textFont).horizontalAdvance(text());
    const QRect inner = rect.adjusted(st.dividerPaddingX, st.dividerPaddingY, -st.dividerPaddingX,
                                      -st.dividerPaddingY);
    // What the caption and its two gaps leave is halved: an inner width of 300, a caption of 100
    // and gaps of 10 give lines of 90. A caption too wide gives 0, never a negative width.
    const int lineWidth = std::max(0, (inner.width() - textWidth - 2 * st.dividerTextGap) / 2);
    const int y = inner.center().y();
    painter.save();
    painter.fillRect(QRect(inner.left(), y, lineWidth, st.dividerLine), accent);
    // QRect::right() is left + width - 1, hence the 1 added back.
    painter.fillRect(QRect(inner.right() + 1 - lineWidth, y, lineWidth, st.dividerLine), accent);
    painter.setFont(textFont);
    painter.setPen(accent);
    painter.drawText(QRect(inner.left() + lineWidth + st.dividerTextGap, inner.top(),
                           inner.width() - 2 * (lineWidth + st.dividerTextGap), inner.height()),
                     Qt::AlignCenter, text());
    painter.restore();
}

} // namespace kiveta

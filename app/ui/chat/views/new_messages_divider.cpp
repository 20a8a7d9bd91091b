/*
 * Paints the divider without a widget: the caller reserves height() and passes the rectangle, base
 * font and accent to paint(). Both take their font from font(), so the reserved height matches the
 * drawn text.
 */
#include "app/ui/chat/views/new_messages_divider.h"

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/views/views_style.h"
#include "app/ui/style/app_palette.h"

#include <QFontMetrics>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatViews.divider;

} // namespace

QString NewMessagesDivider::text()
{
    return QStringLiteral("Новые сообщения");
}

// The palette can be an empty one because only the font of the theme is used.
QFont NewMessagesDivider::font(const QFont &base)
{
    // Only the size and family of the name style: the sender's bold is the bubble's own.
    QFont font = BubbleTheme::from(AppPalette{}, base).name;
    font.setWeight(QFont::Medium);
    return font;
}

int NewMessagesDivider::height(const QFont &base)
{
    return QFontMetrics(font(base)).height() + 2 * st.paddingY;
}

void NewMessagesDivider::paint(QPainter &painter, const QRect &rect, const QFont &base,
                               const QColor &accent)
{
    const QFont textFont = font(base);
    const QFontMetrics metrics(textFont);
    const QRect inner = rect.adjusted(st.paddingX, st.paddingY, -st.paddingX, -st.paddingY);
    // In a narrow rectangle the words give way first and are elided; the width never drops below
    // 0.
    const int textWidth =
        std::min(metrics.horizontalAdvance(text()), std::max(0, inner.width() - 2 * st.textGap));
    const int free = std::max(0, inner.width() - textWidth - 2 * st.textGap);
    const int leftLine = free / 2;
    // Takes the odd pixel: 101 free pixels become 50 on the left and 51 on the right.
    const int rightLine = free - leftLine;
    const int y = inner.center().y();
    painter.save();
    painter.fillRect(QRect(inner.left(), y, leftLine, st.line), accent);
    // QRect::right() is the last column inside, hence the + 1 to end the line exactly there.
    painter.fillRect(QRect(inner.right() + 1 - rightLine, y, rightLine, st.line), accent);
    painter.setFont(textFont);
    painter.setPen(accent);
    painter.drawText(
        QRect(inner.left() + leftLine + st.textGap, inner.top(), textWidth, inner.height()),
        Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.restore();
}

} // namespace kiveta

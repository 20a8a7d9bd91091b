/*
 * Shows the quoted message inside a reply: a coloured bar, an optional thumbnail, then a column
 * with the name above the text. set() decodes the thumbnail and picks the colours, layOut() then
 * finds the column's place and the needed height, and paint() relies on both. The height given to
 * paint() may exceed the one layOut() returned; the bar stretches with it, while the texts stay at
 * the top.
 */
#include "app/ui/chat/bubble/reply_quote.h"

#include "app/ui/chat/bubble/bubble_paint.h"
#include "app/ui/chat/bubble/bubble_rules.h"
#include "app/ui/chat/bubble/bubble_style.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

} // namespace

QImage decodeThumbnail(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An unreadable size has a width of -1 and skips the scaling. Were the limit 64, 640x480 would
    // become 64x48, and 6400x50 would divide down to a height of 0, which is raised to 1.
    if (size.width() > st.quoteThumbDecode)
        reader.setScaledSize(QSize(
            st.quoteThumbDecode, std::max(1, size.height() * st.quoteThumbDecode / size.width())));
    return reader.read();
}

void ReplyQuote::set(const ReplyQuoteContent &content, const BubbleTheme &theme,
                     const QColor &textColour, const QColor &metaColour)
{
    m_content = content;
    m_thumbnail = content.thumbnail ? decodeThumbnail(*content.thumbnail) : QImage();
    // Emptied only here and not in layOut(), since the thumbnail's box has the same size at any
    // width.
    m_scaled = {};
    const std::optional<QColor> author =
        content.authorId ? std::optional(senderColour(*content.authorId, theme.dark))
                         : std::nullopt;
    // Without an author id the bar takes the meta colour but the name takes the text colour.
    m_barColour = author.value_or(metaColour);
    m_nameColour = author.value_or(textColour);
    m_textColour = metaColour;
    QFont nameFont = theme.meta;
    nameFont.setWeight(QFont::Bold);
    m_name.set(content.name, nameFont, st.quoteLineHeight, 1);
    m_text.set(content.text, theme.caption, st.quoteLineHeight, st.quoteLines);
}

qreal ReplyQuote::layOut(qreal width)
{
    // With a bar of 3, gaps of 8 and a thumbnail of 36 the column starts at 55, or at 11 without a
    // thumbnail.
    m_columnX = st.quoteBar + st.quoteGapX + (hasThumbnail() ? st.quoteThumb + st.quoteGapX : 0);
    // Keeps the column positive when the quote is narrower than the bar and thumbnail.
    const qreal column = std::max<qreal>(1, width - m_columnX);
    m_nameHeight = m_name.layOut(column);
    const qreal textHeight = m_text.layOut(column);
    // The width the quote would like to have, capped at the width offered.
    m_natural = std::min(width, m_columnX + std::max(m_name.naturalWidth(), m_text.naturalWidth()));
    return std::max(hasThumbnail() ? st.quoteThumb : 0, m_nameHeight + textHeight);
}

void ReplyQuote::paint(QPainter &painter, QPointF topLeft, qreal height) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_barColour);
    painter.drawRoundedRect(QRectF(topLeft, QSizeF(st.quoteBar, height)), st.quoteBar / 2,
                            st.quoteBar / 2);
    if (hasThumbnail()) {
        const QRectF box(topLeft.x() + st.quoteBar + st.quoteGapX,
                         topLeft.y() + (height - st.quoteThumb) / 2, st.quoteThumb, st.quoteThumb);
        clipRoundedBox(painter, box, st.quoteThumbRadius, Qt::transparent);
        painter.drawPixmap(
            box.topLeft(),
            coverPixmap(m_thumbnail, box.size(), painter.device()->devicePixelRatioF(), m_scaled));
    }
    painter.restore();
    // Painted after restore(), so the painter state set for the bar and thumbnail does not reach
    // the texts.
    m_name.paint(painter, topLeft + QPointF(m_columnX, 0), m_nameColour);
    m_text.paint(painter, topLeft + QPointF(m_columnX, m_nameHeight), m_textColour);
}

} // namespace kiveta

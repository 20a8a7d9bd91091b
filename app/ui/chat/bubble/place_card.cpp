/*
 * Draws a place as a picture box with the title and coordinates below it. set() takes the content,
 * layOut() has to follow it to fix the positions for a width, and paint() shifts those positions
 * by topLeft. The scaled pixmap is kept between paints and emptied by both set() and layOut(),
 * since a new picture or a new box size makes it stale.
 */
#include "app/ui/chat/bubble/place_card.h"

#include "app/ui/chat/bubble/bubble_paint.h"
#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/widgets/formatters.h"
#include "app/ui/widgets/line_icon.h"

#include <QPainter>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

QString placeTitle(const PlacePayload &place)
{
    return place.label.isEmpty() ? QStringLiteral("Место") : place.label;
}

} // namespace

void PlaceCard::set(const PlacePayload &place, const BubbleTheme &theme)
{
    m_place = place;
    // Bytes that do not decode give a null image, so paint() shows the pin just as for a place
    // without a picture.
    m_image = place.image ? QImage::fromData(*place.image) : QImage();
    m_scaled = {};
    QFont titleFont = theme.text;
    titleFont.setWeight(QFont::DemiBold);
    m_title.set(placeTitle(place), titleFont, st.captionLineHeight, st.placeTitleLines);
    m_coordinates.set(formatCoordinates(place.lat, place.lon), theme.caption, st.captionLineHeight,
                      1);
}

qreal PlaceCard::layOut(qreal width)
{
    m_imageBox = QRectF(0, 0, width, width * st.placeImageShare);
    m_scaled = {};
    // With a width of 200, an image share of 0.5 and a gap of 8 the title starts at 108; a title
    // 36 high then puts the coordinates at 144.
    m_titleTop = m_imageBox.bottom() + st.cardGap;
    m_coordinatesTop = m_titleTop + m_title.layOut(width);
    return m_coordinatesTop + m_coordinates.layOut(width);
}

void PlaceCard::paint(QPainter &painter, QPointF topLeft, const QColor &titleColour,
                      const QColor &secondaryColour, const BubbleTheme &theme) const
{
    const QRectF box = m_imageBox.translated(topLeft);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    clipRoundedBox(painter, box, st.cardRadius, theme.muted.fill);
    if (!m_image.isNull()) {
        painter.drawPixmap(
            box.topLeft(),
            coverPixmap(m_image, box.size(), painter.device()->devicePixelRatioF(), m_scaled));
    } else {
        // cardIcon is half the pin's side, so stepping back by it from the centre keeps the pin
        // centred.
        const QRectF pin(box.center() - QPointF(st.cardIcon, st.cardIcon),
                         QSizeF(2 * st.cardIcon, 2 * st.cardIcon));
        paintLineIcon(painter, LineIcon::place, pin, theme.accentColour);
    }
    painter.restore();
    m_title.paint(painter, topLeft + QPointF(0, m_titleTop), titleColour);
    m_coordinates.paint(painter, topLeft + QPointF(0, m_coordinatesTop), secondaryColour);
}

QString PlaceCard::accessibleText() const
{
    return QStringLiteral("Место: ") + placeTitle(m_place);
}

} // namespace kiveta

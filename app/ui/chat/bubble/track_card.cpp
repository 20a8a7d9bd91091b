/*
 * Draws a recorded trip as a picture of its line above an elided caption. The calls have an order:
 * set takes in the trip's points and caption text, layOut fixes the picture's box and the
 * caption's top for a width, and paint only reads those. Both positions are relative to the card's
 * corner, so the card can be painted elsewhere without a new layout.
 */
#include "app/ui/chat/bubble/track_card.h"

#include "app/ui/chat/bubble/bubble_paint.h"
#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/widgets/formatters.h"

#include <QPainter>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

} // namespace

QString trackSummary(const TrackPayload &track, const QTimeZone &zone)
{
    QStringList parts{
        formatDayTime(QDateTime::fromMSecsSinceEpoch(toMillis(track.at), zone)),
        formatDistance(track.m),
        formatDuration(std::chrono::seconds(track.sec)),
    };
    // The unrounded climb is tested: 0.8 is left out although it would round to 1, and 119.6 shows
    // as 120.
    if (track.up >= 1)
        parts.append(QStringLiteral("↑ %1 м").arg(qRound(track.up)));
    return parts.join(QStringLiteral(" · "));
}

void TrackCard::set(const TrackPayload &track, const QTimeZone &zone, const BubbleTheme &theme,
                    bool compact)
{
    m_compact = compact;
    auto points = std::make_shared<QList<GeoPoint>>();
    for (const LatLon &point : track.line)
        points->append({point.lat, point.lon});
    m_drawing.points = points;
    m_name = track.name;
    m_summaryText = trackSummary(track, zone);
    m_summary.set(m_summaryText, theme.caption, st.captionLineHeight,
                  compact ? 1 : st.trackSummaryLines);
}

qreal TrackCard::layOut(qreal width)
{
    const double share = m_compact ? st.trackCompactShare : st.trackDrawingShare;
    m_drawingBox = QRectF(0, 0, width, width * share);
    m_summaryTop = m_drawingBox.bottom() + st.cardGap;
    return m_summaryTop + m_summary.layOut(width);
}

void TrackCard::paint(QPainter &painter, QPointF topLeft, const QColor &lineColour,
                      const QColor &secondaryColour, const BubbleTheme &theme) const
{
    const QRectF box = m_drawingBox.translated(topLeft);
    // The clip and the shifted origin end at restore, before the caption is painted from the
    // untranslated corner.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    clipRoundedBox(painter, box, st.cardRadius, theme.muted.fill);
    painter.translate(box.topLeft());
    // A copy takes the colour, since paint is const and leaves the card as it was.
    TrackThumbnailPainter drawing = m_drawing;
    drawing.lineColour = lineColour;
    drawing.paint(painter, box.size());
    painter.restore();
    m_summary.paint(painter, topLeft + QPointF(0, m_summaryTop), secondaryColour);
}

QString TrackCard::accessibleText() const
{
    const QString what =
        m_name.isEmpty() ? QStringLiteral("Трек") : QStringLiteral("Трек ") + m_name;
    return what + QStringLiteral(", ") + m_summaryText;
}

} // namespace kiveta

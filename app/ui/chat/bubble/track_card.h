#pragma once
// A recorded trip in a message: the drawing of its line and a summary of when it started, how
// far and how long it went and how much it climbed; the trip's name above the summary when it
// has one.

#include "app/model/payload_kinds.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/markup/elided_text.h"
#include "app/ui/widgets/painters/track_thumbnail_painter.h"

#include <QRectF>
#include <QTimeZone>

class QPainter;

namespace kiveta {

// "5 марта, 9:07 · 12,4 км · 1:02:03 · ↑ 120 м"; the climb only when there was one.
QString trackSummary(const TrackPayload &track, const QTimeZone &zone);

class TrackCard
{
public:
    void set(const TrackPayload &track, const QTimeZone &zone, const BubbleTheme &theme);
    qreal layOut(qreal width);
    void paint(QPainter &painter, QPointF topLeft, const QColor &titleColour,
               const QColor &secondaryColour, const BubbleTheme &theme) const;
    QString accessibleText() const;

private:
    TrackThumbnailPainter m_drawing;
    QString m_name;
    QString m_summaryText;
    ElidedText m_title;
    ElidedText m_summary;
    QRectF m_drawingBox;
    qreal m_titleTop = 0;
    qreal m_summaryTop = 0;
    qreal m_width = 0;
};

} // namespace kiveta

#pragma once
// A recorded trip in a message: the drawing of its line and a summary of when it started, how
// far and how long it went and how much it climbed. The compact form draws a lower picture and
// keeps the summary to one line.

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
    void set(const TrackPayload &track, const QTimeZone &zone, const BubbleTheme &theme,
             bool compact = false);
    qreal layOut(qreal width);
    // The line in the title colour, the summary in the secondary colour.
    void paint(QPainter &painter, QPointF topLeft, const QColor &lineColour,
               const QColor &secondaryColour, const BubbleTheme &theme) const;
    QString accessibleText() const;

private:
    TrackThumbnailPainter m_drawing;
    QString m_name;
    QString m_summaryText;
    ElidedText m_summary;
    QRectF m_drawingBox;
    qreal m_summaryTop = 0;
    bool m_compact = false;
};

} // namespace kiveta

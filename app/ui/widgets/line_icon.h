#pragma once
// The small outline icons of the forms and notices, drawn on the glyph grid at any size.

#include <QColor>
#include <QRectF>

class QPainter;

namespace kiveta {

enum class LineIcon {
    eye,
    eyeCrossed,
    close,
    lockClock,
    lockedPhone,
    camera,
    lock,
    bellOff,
    pin,
    chevronRight,
    umbrella,
    bookmark,
    group,
    place,
    searchOff,
    personSearch,
    verifiedUser,
    cloudOff,
    errorOutline,
    notInterested, // a circle crossed by a slash
    addReaction,   // a smiling face with a plus
    agenda,        // a card of lines: everything in one feed
};

void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &colour);

} // namespace kiveta

#pragma once
// The small outline icons of forms, notices, bars and menus, drawn on the glyph grid at any size.

#include <QColor>
#include <QIcon>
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
    more,          // three dots, for a menu
    refresh,
    groupAdd,
    beach,
    beachFilled,
    logout,
    search,
    rename,
    bell,
    remove, // a bin
    pinFilled,
    addComment,
    layersClear,
    minusCircle,
    plusCircle,
    arrowBack,
    send, // a paper plane
    check,
    plus,
    list, // three lines with dots: every message of the chat
    image, // a framed picture of a hill and the sun
    info,  // an "i" in a circle
    chevronLeft,
    download,  // an arrow down onto a tray
    openInNew, // a box with an arrow out of its corner
};

void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &colour);
// The icon at its size for screens of scale 1 and 2, for menus.
QIcon lineIconSet(LineIcon icon, const QColor &colour, int size);

} // namespace kiveta

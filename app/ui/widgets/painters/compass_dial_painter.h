#pragma once
// The compass dial: a ring, twelve ticks (the cardinal ones longer, north in the accent) and the
// letter of north. It never turns itself; the compass screen turns the box it sits in.

#include <QColor>
#include <QFont>
#include <QSizeF>

class QPainter;

namespace kiveta {

struct CompassDialPainter
{
    QColor ringColour{};
    QColor accentColour{};
    QFont letterFont{};

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const CompassDialPainter &previous) const
    {
        return ringColour != previous.ringColour || accentColour != previous.accentColour;
    }
};

} // namespace kiveta

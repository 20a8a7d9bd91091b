#pragma once

#include <QString>

class QColor;
class QFont;
class QPainter;
class QRect;

namespace kiveta {

// The line before the first unread row: the words between two accent lines.
struct UnreadDivider
{
    static QString text();
    static QFont font(const QFont &base);
    static int height(const QFont &base);
    static void paint(QPainter &painter, const QRect &rect, const QFont &base,
                      const QColor &accent);
};

} // namespace kiveta

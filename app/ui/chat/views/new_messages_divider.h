#pragma once
// The line before the first unread message: "Новые сообщения" between two accent lines, each
// taking half of the width the words leave.

#include <QString>

class QColor;
class QFont;
class QPainter;
class QRect;

namespace kiveta {

struct NewMessagesDivider
{
    static QString text();
    static QFont font(const QFont &base);
    static int height(const QFont &base);
    static void paint(QPainter &painter, const QRect &rect, const QFont &base,
                      const QColor &accent);
};

} // namespace kiveta

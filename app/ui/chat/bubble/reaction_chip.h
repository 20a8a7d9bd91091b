#pragma once
// One reaction under a message: the emoji and, when more than one person used it, their count;
// the user's own reaction in the accent fill with a thin border. The "+" chip of the hidden
// reactions has no emoji.

#include "app/ui/chat/bubble/bubble_theme.h"

#include <QSizeF>
#include <QString>

class QPainter;

namespace kiveta {

struct ReactionChip
{
    QString emoji{}; // empty for the "+" chip
    QString label{}; // the count, or "+" and the hidden count
    bool selected = false;

    static ReactionChip forEmoji(const QString &emoji, int count, bool selected);
    static ReactionChip more(int hidden);

    QSizeF size(const BubbleTheme &theme) const;
    void paint(QPainter &painter, const QRectF &box, const BubbleTheme &theme) const;
    bool operator==(const ReactionChip &) const = default;
};

} // namespace kiveta

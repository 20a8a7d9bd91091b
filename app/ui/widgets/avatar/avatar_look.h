#pragma once
// How a person or chat looks without a photo: a circle in a colour the seed keeps stable across
// runs and devices, holding the name's first letter; and the painting of a round avatar with or
// without its photo.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace kiveta {

inline const QColor kAvatarLetterColour{46, 52, 64};

// One of six opaque colours, chosen by a hash of the seed (a user or chat id) that does not
// change between runs.
QColor avatarColorFor(const QString &seed);
// The first grapheme of the name in upper case (a whole emoji sequence counts as one), or "?"
// for an empty name.
QString avatarInitial(const QString &name);
// The largest square centred in a width by height area.
QRect centeredSquare(int width, int height);

// The photo cut to its centred square, scaled to pixels on a side and masked to a circle, so
// painting it needs no clip; a null image when the photo is null.
QImage roundAvatarImage(const QImage &photo, int pixels);

// Paints into the circle inscribed in the box: the round photo (from roundAvatarImage) when it
// is not null, else the seed's colour with the initial at letterFactor of the diameter.
void paintAvatar(QPainter &painter, const QRectF &box, const QString &seed, const QString &name,
                 const QImage &roundPhoto, double letterFactor);

} // namespace kiveta

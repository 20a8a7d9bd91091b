/*
 * Draws an avatar from a seed, a name and an optional photo. roundAvatarImage does the costly
 * cropping, scaling and masking ahead of time, and paintAvatar then just draws the result. Without
 * a photo, paintAvatar fills a circle with the colour picked by the seed's hash and puts the
 * name's initial on it.
 */
#include "app/ui/widgets/avatar/avatar_look.h"

#include "app/ui/widgets/emoji_text.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <array>

namespace kiveta {

namespace {

// The hash picks an index here, so reordering, adding or removing colours changes the colour of
// existing seeds.
constexpr std::array<QRgb, 6> kAvatarPalette = {
    qRgb(211, 138, 115), qRgb(235, 203, 139), qRgb(163, 190, 140),
    qRgb(182, 144, 175), qRgb(136, 192, 208), qRgb(129, 161, 193),
};

// FNV-1a over the UTF-8 bytes: the same text gives the same value in every run (qHash is seeded
// per process).
quint32 stableHash(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and flip the upper bits of the hash.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

QColor avatarColorFor(const QString &seed)
{
    return QColor(kAvatarPalette[stableHash(seed) % kAvatarPalette.size()]);
}

QString avatarInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    // The finder returns -1 when it has no boundary, and one code unit is taken then.
    const QString first = trimmed.left(end > 0 ? end : 1);
    // Upper-casing can lengthen a letter ("ß" gives "SS"); the initial stays one letter.
    const QString upper = first.toUpper();
    return upper.size() > first.size() ? first : upper;
}

QRect centeredSquare(int width, int height)
{
    const int side = std::min(width, height);
    return QRect((width - side) / 2, (height - side) / 2, side, side);
}

QImage roundAvatarImage(const QImage &photo, int pixels)
{
    if (photo.isNull() || pixels <= 0)
        return {};
    // Cropping comes first because the scaling ignores the aspect ratio and would squash a photo
    // that is not square.
    const QImage square =
        photo.copy(centeredSquare(photo.width(), photo.height()))
            .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage round(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The square serves as a texture that starts at 0, 0, so it lines up with the ellipse, whose
    // antialiased edge gives a smooth outline.
    painter.setBrush(QBrush(square));
    painter.drawEllipse(QRectF(0, 0, pixels, pixels));
    painter.end();
    return round;
}

void paintAvatar(QPainter &painter, const QRectF &box, const QString &seed, const QString &name,
                 const QImage &roundPhoto, double letterFactor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal diameter = std::min(box.width(), box.height());
    const QRectF circle(box.center() - QPointF(diameter, diameter) / 2, QSizeF(diameter, diameter));
    if (!roundPhoto.isNull()) {
        painter.drawImage(circle, roundPhoto);
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(avatarColorFor(seed));
    painter.drawEllipse(circle);
    const QString initial = avatarInitial(name);
    QFont font = painter.font();
    if (!emojiRuns(initial).isEmpty())
        font.setFamilies({kEmojiFontFamily});
    // QFont rejects a pixel size of zero or less, hence the minimum of 1 for tiny circles.
    font.setPixelSize(std::max(1, qRound(diameter * letterFactor)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(kAvatarLetterColour);
    painter.drawText(circle, Qt::AlignCenter, initial);
    painter.restore();
}

} // namespace kiveta

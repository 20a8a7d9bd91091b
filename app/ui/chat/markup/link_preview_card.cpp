/*
 * Turns a link's preview into a painted card in two stages, layout and then drawing. Setting the
 * preview or the style refills the three texts and marks the layout as stale. The measuring step
 * stacks the texts, places the picture and stores every position relative to the card's top left.
 * Painting reads those stored positions, so it draws nothing until a measure has followed the last
 * change.
 */
#include "app/ui/chat/markup/link_preview_card.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kiveta {

namespace {

constexpr qreal kBar = 3;
constexpr qreal kGap = 8;
constexpr qreal kThumb = 40;
constexpr qreal kThumbRadius = 4;
constexpr qreal kImageGap = 6;
constexpr qreal kImageRadius = 8;
constexpr qreal kImageAspect = 0.5625;
constexpr qreal kDescriptionGap = 2;

// Decoded pictures by the preview's address: a card rebuilt for the same link does not decode
// again. A picture that does not decode is kept as a null image for the same reason. The cache
// counts kilobytes of decoded pixels, so a few large pictures cannot grow it without bound.
QImage decodedImage(const LinkPreview &preview)
{
    // The limit is in kilobytes, 32 * 1024 of them being 32 MB of pixels.
    static QCache<QString, QImage> cache(32 * 1024);
    if (!preview.image)
        return {};
    const QString key = preview.url.toString();
    if (const QImage *found = cache.object(key))
        return *found;
    auto *image = new QImage(QImage::fromData(*preview.image));
    // The copy shares its pixels and must be taken before the insert: QCache owns the pointer from
    // then on and deletes it at once when its cost exceeds the whole limit.
    const QImage result = *image;
    // A 64 by 48 picture at 4 bytes a pixel costs 12. The floor of 1 makes null and tiny images
    // count too.
    cache.insert(key, image, std::max<qsizetype>(1, image->sizeInBytes() / 1024));
    return result;
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

} // namespace

void LinkPreviewCard::setPreview(const LinkPreview &preview, bool compact)
{
    m_preview = preview;
    m_compact = compact;
    m_image = decodedImage(preview);
    // paintImage compares sizes only, so a new picture of the same size would otherwise be drawn
    // with the old pixels.
    m_scaled = {};
    setTexts();
}

void LinkPreviewCard::setStyle(const LinkCardStyle &style)
{
    m_style = style;
    setTexts();
}

void LinkPreviewCard::setTexts()
{
    m_site.set(m_preview.site, weighted(m_style.metaFont, QFont::Bold), 1.0, 1);
    m_title.set(m_preview.title, weighted(m_style.bodyFont, QFont::Bold), 1.25, 2);
    // The compact form passes an empty text, which lays out to height 0 and so needs no special
    // case in measure.
    m_description.set(m_compact ? QString() : m_preview.description, m_style.captionFont, 1.3, 3);
    // No real width equals -1, so the next measure lays out again, and paint skips the card until
    // then.
    m_width = -1;
}

qreal LinkPreviewCard::measure(qreal width)
{
    if (width == m_width)
        return m_height;
    m_width = width;
    m_scaled = {};
    const bool thumbnail = m_compact && !m_image.isNull();
    // The column starts at 3 + 8 = 11, or at 11 + 40 + 8 = 59 beside a thumbnail.
    const qreal columnX = kBar + kGap + (thumbnail ? kThumb + kGap : 0);
    const qreal columnWidth = std::max<qreal>(0, width - columnX);

    qreal y = 0;
    m_siteTop = y;
    y += m_site.layOut(columnWidth);
    m_titleTop = y;
    const qreal title = m_title.layOut(columnWidth);
    y += title;
    const qreal description = m_description.layOut(columnWidth);
    // The gap belongs between title and description, so a description without a title gets none.
    if (description > 0)
        y += title > 0 ? kDescriptionGap : 0;
    m_descriptionTop = y;
    y += description;
    m_imageRect = {};
    if (!m_compact && !m_image.isNull()) {
        const qreal imageWidth = std::max<qreal>(0, width - kBar - kGap);
        y += kImageGap;
        m_imageRect = QRectF(columnX, y, imageWidth, imageWidth * kImageAspect);
        y += m_imageRect.height();
    }
    m_height = std::max(y, thumbnail ? kThumb : 0);
    // Non-zero only when the text is lower than the thumbnail: a text 18 high beside 40 moves down
    // by 11. Without a thumbnail the height is y itself and the large picture stays where it was
    // placed.
    const qreal shift = (m_height - y) / 2;
    m_column = QRectF(columnX, shift, columnWidth, y);
    m_imageRect.translate(0, shift);
    if (thumbnail)
        m_imageRect = QRectF(kBar + kGap, (m_height - kThumb) / 2, kThumb, kThumb);
    return m_height;
}

void LinkPreviewCard::paintImage(QPainter &painter, const QRectF &rect, qreal radius) const
{
    // The picture is scaled in device pixels, so it stays sharp on a high-density screen.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * scale).toSize();
    if (pixels.isEmpty())
        return;
    if (m_scaled.size() != pixels) {
        // Cropped to cover, then scaled once with smoothing, not on every paint.
        const QSizeF source = m_image.size();
        // The larger ratio makes the picture cover the whole target. For 320 by 200 into 80 by 80
        // the ratios are 0.25 and 0.4; 0.4 gives a crop of 200 by 200 starting at x = 60.
        const qreal fit =
            std::max(pixels.width() / source.width(), pixels.height() / source.height());
        const QSizeF crop(pixels.width() / fit, pixels.height() / fit);
        const QRect cropped(
            QPointF((source.width() - crop.width()) / 2, (source.height() - crop.height()) / 2)
                .toPoint(),
            crop.toSize());
        m_scaled = QPixmap::fromImage(
            m_image.copy(cropped).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Without the ratio drawPixmap would take device pixels for logical ones and draw the
        // picture too large.
        m_scaled.setDevicePixelRatio(scale);
    }
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawPixmap(rect.topLeft(), m_scaled);
    painter.restore();
}

void LinkPreviewCard::paint(QPainter &painter, QPointF topLeft) const
{
    if (m_width < 0)
        return;
    painter.save();
    painter.translate(topLeft);
    painter.fillRect(QRectF(0, 0, kBar, m_height), m_style.accentColor);
    if (!m_image.isNull())
        paintImage(painter, m_imageRect, m_compact ? kThumbRadius : kImageRadius);
    const QPointF column = m_column.topLeft();
    m_site.paint(painter, column + QPointF(0, m_siteTop), m_style.accentColor);
    m_title.paint(painter, column + QPointF(0, m_titleTop), m_style.titleColor);
    m_description.paint(painter, column + QPointF(0, m_descriptionTop), m_style.descriptionColor);
    painter.restore();
}

QString LinkPreviewCard::accessibleText() const
{
    QStringList parts;
    for (const QString &part :
         {m_preview.site, m_preview.title, m_compact ? QString() : m_preview.description}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(". "));
}

} // namespace kiveta

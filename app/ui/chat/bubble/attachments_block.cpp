#include "app/ui/chat/bubble/attachments_block.h"

#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/widgets/media/photo_preview_box.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

bool isImage(const AttachmentRecord &file)
{
    return file.mime.startsWith(QStringLiteral("image/"));
}

QSize previewSize(const AttachmentRecord &file)
{
    if (!file.preview)
        return {};
    QBuffer buffer;
    buffer.setData(*file.preview);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

// Decoded previews by the file's storage key, so a row laid out again does not decode again;
// bounded in kilobytes of pixels.
QImage decodedPreview(const AttachmentRecord &file)
{
    static QCache<QString, QImage> cache(16 * 1024);
    if (!file.preview)
        return {};
    if (const QImage *found = cache.object(file.storageKey))
        return *found;
    QBuffer buffer;
    buffer.setData(*file.preview);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    auto *image = new QImage(reader.read());
    const QImage result = *image;
    cache.insert(file.storageKey, image, std::max<qsizetype>(1, image->sizeInBytes() / 1024));
    return result;
}

// A sheet with a folded corner, on the glyph grid of the box.
void paintDocument(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const qreal u = box.width() / style::kBase.glyph.size;
    QPainterPath sheet;
    sheet.moveTo(box.left() + 6 * u, box.top() + 3 * u);
    sheet.lineTo(box.left() + 14 * u, box.top() + 3 * u);
    sheet.lineTo(box.left() + 19 * u, box.top() + 8 * u);
    sheet.lineTo(box.left() + 19 * u, box.top() + 21 * u);
    sheet.lineTo(box.left() + 6 * u, box.top() + 21 * u);
    sheet.closeSubpath();
    sheet.moveTo(box.left() + 14 * u, box.top() + 3 * u);
    sheet.lineTo(box.left() + 14 * u, box.top() + 8 * u);
    sheet.lineTo(box.left() + 19 * u, box.top() + 8 * u);
    painter.setPen(
        QPen(colour, style::kBase.glyph.stroke * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(sheet);
}

} // namespace

QString fileSizeText(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    if (bytes < kKilo)
        return QString::number(bytes) + QStringLiteral(" Б");
    if (bytes < kKilo * kKilo)
        return QString::number(std::llround(double(bytes) / kKilo)) + QStringLiteral(" КБ");
    return QString::number(double(bytes) / (kKilo * kKilo), 'f', 1).replace(u'.', u',') +
           QStringLiteral(" МБ");
}

void AttachmentsBlock::set(const QList<AttachmentRecord> &files, const BubbleTheme &theme)
{
    m_files = files;
    m_imageSizes.clear();
    m_labels.clear();
    QFont nameFont = theme.caption;
    nameFont.setWeight(QFont::DemiBold);
    for (const AttachmentRecord &file : files) {
        m_imageSizes.append(isImage(file) ? previewSize(file) : QSize());
        auto label = std::make_unique<FileLabel>();
        label->name.set(file.name.isEmpty() ? QStringLiteral("Файл") : file.name, nameFont, 1.25,
                        1);
        label->size.set(fileSizeText(file.size), theme.meta, 1.2, 1);
        m_labels.push_back(std::move(label));
    }
    m_width = -1;
}

qreal AttachmentsBlock::fileTileWidth(int file, qreal width)
{
    const qreal textX = st.fileIcon + st.fileGap;
    FileLabel &label = *m_labels[size_t(file)];
    label.nameHeight = label.name.layOut(std::max<qreal>(1, width - textX));
    label.sizeHeight = label.size.layOut(std::max<qreal>(1, width - textX));
    return std::min(width, textX + std::max(label.name.naturalWidth(), label.size.naturalWidth()));
}

QSizeF AttachmentsBlock::layOut(qreal width)
{
    if (width == m_width)
        return m_size;
    m_width = width;
    m_tiles.clear();
    m_scaled.clear();
    const int count = int(m_files.size());
    const qreal side = (width - st.gridGap) / 2;
    auto tile = [&](int file, QRectF rect) {
        const bool image = isImage(m_files[file]);
        const bool compact = count >= 2 && count <= 4;
        if (!image && compact)
            fileTileWidth(file, rect.width() - 2 * st.fileGap);
        m_tiles.append({file, rect, image, compact});
    };
    // A tile that is not compact: a photo as wide as the column, a file as wide as its label.
    auto fullTile = [&](int file, qreal y) {
        if (isImage(m_files[file])) {
            const QSize image = m_imageSizes[file];
            const QSizeF box =
                image.isEmpty() ? QSizeF(width, width * 3 / 4) : photoPreviewSize(image, width);
            tile(file, QRectF(0, y, box.width(), box.height()));
        } else {
            tile(file, QRectF(0, y, fileTileWidth(file, width), st.fileTileHeight));
        }
    };
    if (count == 1) {
        fullTile(0, 0);
    } else if (count == 2) {
        tile(0, QRectF(0, 0, side, side));
        tile(1, QRectF(side + st.gridGap, 0, side, side));
    } else if (count == 3) {
        tile(0, QRectF(0, 0, width, side));
        tile(1, QRectF(0, side + st.gridGap, side, side));
        tile(2, QRectF(side + st.gridGap, side + st.gridGap, side, side));
    } else if (count == 4) {
        for (int i = 0; i < 4; ++i)
            tile(i,
                 QRectF((i % 2) * (side + st.gridGap), (i / 2) * (side + st.gridGap), side, side));
    } else {
        qreal y = 0;
        for (int i = 0; i < count; ++i) {
            fullTile(i, y);
            y = m_tiles.last().rect.bottom() + st.gridGap;
        }
    }
    QRectF bounds;
    for (const Tile &t : m_tiles)
        bounds = bounds.united(t.rect);
    m_size = bounds.size();
    m_scaled.resize(m_tiles.size());
    return m_size;
}

int AttachmentsBlock::fileAt(QPointF point) const
{
    for (const Tile &tile : m_tiles) {
        if (tile.rect.contains(point))
            return tile.file;
    }
    return -1;
}

void AttachmentsBlock::paint(QPainter &painter, QPointF topLeft, const BubbleTheme &theme) const
{
    for (const Tile &tile : m_tiles) {
        const QRectF box = tile.rect.translated(topLeft);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(box, st.tileRadius, st.tileRadius);
        painter.setClipPath(clip, Qt::IntersectClip);
        if (tile.image || tile.compact)
            painter.fillRect(box, theme.muted.fill);
        if (tile.image)
            paintImage(painter, tile, box, theme);
        else
            paintFile(painter, tile, box, theme);
        painter.restore();
    }
}

void AttachmentsBlock::paintImage(QPainter &painter, const Tile &tile, const QRectF &box,
                                  const BubbleTheme &theme) const
{
    const int index = int(&tile - m_tiles.constData());
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels = (box.size() * ratio).toSize();
    QPixmap &scaled = m_scaled[index];
    if (scaled.size() != pixels) {
        const QImage image = decodedPreview(m_files[tile.file]);
        if (image.isNull()) {
            const qreal icon = std::min(box.width(), box.height()) / 3;
            paintDocument(painter,
                          QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                          theme.secondaryText);
            return;
        }
        // Scaled to cover the tile, aligned to its top centre, once per size.
        const double scale = std::max(box.width() / image.width(), box.height() / image.height());
        const QSizeF source(box.width() / scale, box.height() / scale);
        const QRect cut(int((image.width() - source.width()) / 2), 0, int(source.width()),
                        int(source.height()));
        scaled = QPixmap::fromImage(
            image.copy(cut).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(box.topLeft(), scaled);
}

void AttachmentsBlock::paintFile(QPainter &painter, const Tile &tile, const QRectF &box,
                                 const BubbleTheme &theme) const
{
    const FileLabel &label = *m_labels[size_t(tile.file)];
    const qreal left = box.left() + (tile.compact ? st.fileGap : 0);
    const QRectF icon(left, box.center().y() - st.fileIcon / 2, st.fileIcon, st.fileIcon);
    paintDocument(painter, icon, theme.mainText);
    const qreal x = icon.right() + st.fileGap;
    const qreal y = box.center().y() - (label.nameHeight + label.sizeHeight) / 2;
    label.name.paint(painter, QPointF(x, y), theme.mainText);
    label.size.paint(painter, QPointF(x, y + label.nameHeight), theme.secondaryText);
}

} // namespace kiveta

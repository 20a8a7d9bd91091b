/*
 * Lays out, hit-tests and paints the files of one message. The data goes through set(), which
 * measures pictures from their headers and prepares the labels, then through layOut(), which turns
 * them into tiles for a given width; painting and hit testing walk those tiles, so both calls must
 * come first. Tile rectangles are relative to the block, and paint() moves them to where the block
 * stands. Scaled pixmaps are kept per tile between paints and dropped by a new layout, while
 * decoded previews sit in a static cache shared by the blocks.
 */
#include "app/ui/chat/bubble/attachments_block.h"

#include "app/ui/chat/bubble/bubble_paint.h"
#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/chat/bubble/picture_cache.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/media/photo_preview_box.h"

#include <QBuffer>
#include <QCache>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

const QString kRetry = QStringLiteral("Ещё раз");
const QString kFailedLabel = QStringLiteral("Не загрузилось — нажмите ещё раз");

// The size as displayed, read without decoding the pixels. A quarter turn in the metadata swaps
// the sides, so 4000 by 3000 becomes 3000 by 4000; the bit test also matches 270 degrees, whose
// flag includes the one for 90. An unreadable size comes back empty, and layOut() then treats the
// file as no picture.
QSize shownSize(QImageReader &reader)
{
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size.isValid() ? size : QSize();
}

// The picture's size from its header: the preview's, else the fetched copy's.
QSize pictureSize(const AttachmentRecord &file, const TileStatus &status)
{
    if (!file.mime.startsWith(QStringLiteral("image/")))
        return {};
    // A preview that is present settles the answer, even when its header cannot be read; the
    // fetched copy is tried only without one.
    if (file.preview) {
        QBuffer buffer;
        buffer.setData(*file.preview);
        QImageReader reader(&buffer);
        return shownSize(reader);
    }
    if (status.file.isEmpty())
        return {};
    QImageReader reader(status.file);
    return shownSize(reader);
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
    // The cache takes ownership and deletes the image at once if its cost is over the limit, so
    // the result is copied before the insert. The copy shares the pixels.
    const QImage result = *image;
    // A 400 by 300 image at four bytes a pixel is 480000 bytes and costs 468. The floor of 1 gives
    // tiny images a cost too, and also a null image from a failed decode, which is cached so it is
    // not tried again.
    cache.insert(file.storageKey, image, std::max<qsizetype>(1, image->sizeInBytes() / 1024));
    return result;
}

// A three-quarter arc whose angle follows the clock, so repaints turn it.
void paintRing(QPainter &painter, const QPointF &centre, double size, const QColor &colour)
{
    // The part of the turn that has passed, scaled to degrees: if a turn took 1000 ms, 250 ms into
    // it would give 90.
    const int angle =
        int(QTime::currentTime().msecsSinceStartOfDay() % st.ringTurnMs * 360 / st.ringTurnMs);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, st.ringStroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the arc, so half its width is taken off each side to keep the ring within
    // the given size.
    const double inset = st.ringStroke / 2;
    const QRectF box(centre.x() - size / 2 + inset, centre.y() - size / 2 + inset, size - 2 * inset,
                     size - 2 * inset);
    // Qt counts arcs in sixteenths of a degree, anticlockwise; the negated start makes the ring
    // turn clockwise.
    painter.drawArc(box, -angle * 16, 270 * 16);
    painter.restore();
}

// An arrow down onto a tray, on the glyph grid of the box.
void paintDownload(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const style::GlyphGrid &grid = style::kBase.glyph;
    painter.save();
    painter.translate(box.topLeft());
    // The scale applies to the pen as well, so the stroke width is in grid units and grows with
    // the box.
    painter.scale(box.width() / grid.size, box.height() / grid.size);
    painter.setPen(QPen(colour, grid.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(12, 4), QPointF(12, 15));
    painter.drawPolyline(QList<QPointF>{{7, 10}, {12, 15}, {17, 10}});
    painter.drawPolyline(QList<QPointF>{{5, 16}, {5, 20}, {19, 20}, {19, 16}});
    painter.restore();
}

QRectF centredSquare(const QPointF &centre, double side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

} // namespace

// The unit is chosen before rounding: 1536 bytes round to "2 КБ", and one byte less than a
// megabyte reads "1024 КБ". Only megabytes carry a decimal.
QString fileSizeText(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    if (bytes < kKilo)
        return QString::number(bytes) + QStringLiteral(" Б");
    if (bytes < kKilo * kKilo)
        return QString::number(std::llround(double(bytes) / kKilo)) + QStringLiteral(" КБ");
    return QString::number(double(bytes) / (kKilo * kKilo), 'f', 1) + QStringLiteral(" МБ");
}

// Tiles of the previous layout stay until the next layOut(), and they index the lists replaced
// here, so a layout has to come before the next paint or hit test.
void AttachmentsBlock::set(const QList<AttachmentRecord> &files, const QList<TileStatus> &statuses,
                           const BubbleTheme &theme)
{
    m_files = files;
    m_statuses = statuses;
    m_previewSizes.clear();
    m_labels.clear();
    m_retryFont = theme.caption;
    m_retryFont.setWeight(QFont::Bold);
    m_retryFont.setUnderline(true);
    for (int i = 0; i < files.size(); ++i) {
        const AttachmentRecord &file = files[i];
        m_previewSizes.append(pictureSize(file, status(i)));
        auto label = std::make_unique<Label>();
        const QString error = status(i).errorText;
        const QString name = file.name.isEmpty() ? QStringLiteral("Файл") : file.name;
        // An error takes the place of the name and size, on the same single line.
        label->text.set(error.isEmpty() ? name + QStringLiteral(" · ") + fileSizeText(file.size)
                                        : error,
                        theme.caption, st.captionLineHeight, 1);
        // A width above zero is also the mark that a row has the retry button: layOutRow()
        // reserves it, and retryRect() and paintRow() test it.
        label->retryWidth = error.isEmpty() ? 0
                                            : QFontMetricsF(m_retryFont).horizontalAdvance(kRetry) +
                                                  2 * st.retryPadding;
        m_labels.push_back(std::move(label));
    }
    // No real width equals -1, so the next layOut() does its work even at an unchanged width.
    m_width = -1;
}

// The idle value is static because a reference to it is returned for files beyond the list.
const TileStatus &AttachmentsBlock::status(int file) const
{
    static const TileStatus idle;
    return file < m_statuses.size() ? m_statuses[file] : idle;
}

bool AttachmentsBlock::busy() const
{
    return std::any_of(m_statuses.cbegin(), m_statuses.cend(),
                       [](const TileStatus &s) { return s.busy; });
}

// Fits the label between the icon and the retry button and returns the row's width, which is no
// more than the given one. With width 300, icon and gap 40 and button 60, the label gets 200; a
// text 120 wide makes the row 220, a text 500 wide makes it 300.
qreal AttachmentsBlock::layOutRow(int file, qreal width)
{
    Label &label = *m_labels[size_t(file)];
    const qreal textX = st.fileIcon + st.fileGap;
    const qreal room = std::max<qreal>(1, width - textX - label.retryWidth);
    label.height = label.text.layOut(room);
    return std::min(width, textX + label.text.naturalWidth() + label.retryWidth);
}

QSizeF AttachmentsBlock::layOut(qreal width)
{
    // An unchanged width keeps the tiles and, with them, the pixmaps already scaled for painting.
    if (width == m_width)
        return m_size;
    m_width = width;
    m_tiles.clear();
    const int count = int(m_files.size());
    const bool grid = count >= 2 && count <= 4;
    // Two squares and the gap fill the width: 300 with a gap of 4 gives sides of 148.
    const qreal side = (width - st.gridGap) / 2;
    auto cell = [&](int file, QRectF rect) {
        const bool picture = !m_previewSizes[file].isEmpty();
        m_tiles.append({file, rect, picture ? Look::picture : Look::cell});
    };
    // Outside the grid: a photo as wide as the column, anything else a row as wide as its text.
    auto full = [&](int file, qreal y) {
        const QSize preview = m_previewSizes[file];
        if (!preview.isEmpty()) {
            const QSizeF box = photoPreviewSize(preview, width);
            m_tiles.append({file, QRectF(0, y, box.width(), box.height()), Look::picture});
        } else {
            m_tiles.append(
                {file, QRectF(0, y, layOutRow(file, width), st.fileRowHeight), Look::row});
        }
    };
    if (count == 1) {
        full(0, 0);
    } else if (count == 3) {
        cell(0, QRectF(0, 0, width, side));
        cell(1, QRectF(0, side + st.gridGap, side, side));
        cell(2, QRectF(side + st.gridGap, side + st.gridGap, side, side));
    } else if (grid) {
        // Files go row by row: with sides of 148 and a gap of 4, file 3 is in column 1 of row 1,
        // at (152, 152).
        for (int i = 0; i < count; ++i)
            cell(i,
                 QRectF((i % 2) * (side + st.gridGap), (i / 2) * (side + st.gridGap), side, side));
    } else {
        // Five files or more come here, and also none, which leaves no tiles and a zero size.
        qreal y = 0;
        for (int i = 0; i < count; ++i) {
            full(i, y);
            y = m_tiles.last().rect.bottom() + st.gridGap;
        }
    }
    // The size is taken from the tiles, so the gap added after the last one in a column does not
    // count.
    QRectF bounds;
    for (const Tile &t : m_tiles)
        bounds = bounds.united(t.rect);
    m_size = bounds.size();
    // Null pixmaps never match a tile's pixel size, which makes the next paint scale each picture
    // afresh.
    m_scaled = QList<QPixmap>(m_tiles.size());
    m_scaledFull = QList<bool>(m_tiles.size(), false);
    return m_size;
}

// The right end of a row, as wide as layOutRow() reserved for it. A grid cell gets none even after
// an error, since the whole cell fetches.
QRectF AttachmentsBlock::retryRect(int file) const
{
    for (const Tile &tile : m_tiles) {
        const qreal width = m_labels[size_t(tile.file)]->retryWidth;
        if (tile.file == file && tile.look == Look::row && width > 0)
            return QRectF(tile.rect.right() - width, tile.rect.top(), width, tile.rect.height());
    }
    return {};
}

// This does not look at the busy state: the button is still painted then, dimmed, and hitAt() is
// what refuses the click.
QRectF AttachmentsBlock::saveRect(int file) const
{
    for (const Tile &tile : m_tiles) {
        if (tile.file == file && tile.look == Look::picture && !status(file).file.isEmpty()) {
            const qreal side = st.saveButton;
            return QRectF(tile.rect.right() - side - st.saveMargin, tile.rect.top() + st.saveMargin,
                          side, side);
        }
    }
    return {};
}

// The order of the tests matters. A busy tile answers with no file before anything else, and the
// save button comes before the picture it lies on.
AttachmentsBlock::Hit AttachmentsBlock::hitAt(QPointF point) const
{
    for (const Tile &tile : m_tiles) {
        if (!tile.rect.contains(point))
            continue;
        if (status(tile.file).busy)
            return {};
        if (saveRect(tile.file).contains(point))
            return {tile.file, false, true};
        if (tile.look == Look::cell)
            return {tile.file, true};
        // For a picture the retry rectangle is empty and contains nothing, so the hit asks to open
        // the file.
        return {tile.file, retryRect(tile.file).contains(point)};
    }
    return {};
}

void AttachmentsBlock::paint(QPainter &painter, QPointF topLeft, const QColor &textColour,
                             const BubbleTheme &theme, PictureCache *pictures) const
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        const Tile &tile = m_tiles[i];
        const QRectF box = tile.rect.translated(topLeft);
        // Saved and restored for each tile, so the clip and pens of one do not reach the next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (tile.look == Look::row) {
            paintRow(painter, tile, box, textColour, theme);
        } else {
            clipRoundedBox(painter, box, st.tileRadius, theme.muted.fill);
            // The picture gets the tile's index rather than the tile, because the scaled pixmaps
            // are stored by tile.
            if (tile.look == Look::picture)
                paintPicture(painter, i, box, theme, pictures);
            else
                paintCell(painter, tile, box, theme);
        }
        painter.restore();
    }
}

// Fills the tile's pixmap when needed and draws it, then lays the save button and either the busy
// ring or the failure label over it.
void AttachmentsBlock::paintPicture(QPainter &painter, int index, const QRectF &box,
                                    const BubbleTheme &theme, PictureCache *pictures) const
{
    const Tile &tile = m_tiles[index];
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels = (box.size() * ratio).toSize();
    QPixmap &scaled = m_scaled[index];
    const QString &file = status(tile.file).file;
    // The fetched picture replaces the preview once it is decoded, as wide as the tile's pixels.
    if (!m_scaledFull[index] && pictures && !file.isEmpty()) {
        const QImage full = pictures->picture(file, pixels.width());
        if (!full.isNull()) {
            scaled = {};
            coverPixmap(full, box.size(), ratio, scaled);
            m_scaledFull[index] = true;
        }
    }
    // True on the first paint and after a change of pixel ratio. The preview fills in, and
    // clearing the flag lets the next paint ask for the fetched picture at the new size.
    if (scaled.size() != pixels) {
        m_scaledFull[index] = false;
        coverPixmap(decodedPreview(m_files[tile.file]), box.size(), ratio, scaled);
    }
    if (!scaled.isNull())
        painter.drawPixmap(box.topLeft(), scaled);
    const TileStatus &state = status(tile.file);
    // Moved by the same offset as the tile. Only the width and height decide whether a rectangle
    // is null, so an empty one stays null after the move.
    const QRectF save = saveRect(tile.file).translated(box.topLeft() - tile.rect.topLeft());
    if (!save.isNull()) {
        // Dimmed while the tile is busy: it takes no clicks then.
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.neutral.fill, state.busy ? st.saveBusyOpacity : 1));
        painter.drawEllipse(save);
        paintDownload(
            painter,
            save.adjusted(st.savePadding, st.savePadding, -st.savePadding, -st.savePadding),
            withOpacity(theme.mainText, state.busy ? st.saveBusyOpacity : 1));
    }
    // Busy is tested first, so an earlier error is not shown while the file is being fetched
    // again.
    if (state.busy) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Qt::black, st.tileDimOpacity));
        painter.drawEllipse(centredSquare(box.center(), st.ringBackdrop));
        paintRing(painter, box.center(), st.ringSize, Qt::white);
    } else if (!state.errorText.isEmpty()) {
        // A small dark label at the bottom.
        QFont font = theme.meta;
        const QFontMetricsF metrics(font);
        // Two paddings go inside the label and two stay outside it: a box 200 wide with padding 6
        // allows a text of 176, a label of 188 and a margin of 6 on each side.
        const QString text =
            metrics.elidedText(kFailedLabel, Qt::ElideRight, box.width() - 4 * st.labelPadding);
        const QSizeF size(metrics.horizontalAdvance(text) + 2 * st.labelPadding,
                          metrics.height() + st.labelPadding);
        const QRectF label(box.center().x() - size.width() / 2,
                           box.bottom() - size.height() - st.labelPadding, size.width(),
                           size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Qt::black, st.labelOpacity));
        painter.drawRoundedRect(label, size.height() / 2, size.height() / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, text);
    }
}

void AttachmentsBlock::paintRow(QPainter &painter, const Tile &tile, const QRectF &box,
                                const QColor &textColour, const BubbleTheme &theme) const
{
    const Label &label = *m_labels[size_t(tile.file)];
    const TileStatus &state = status(tile.file);
    const QPointF iconCentre(box.left() + st.fileIcon / 2, box.center().y());
    if (state.busy)
        paintRing(painter, iconCentre, st.fileIcon, textColour);
    else
        paintLineIcon(painter, state.errorText.isEmpty() ? LineIcon::image : LineIcon::errorOutline,
                      centredSquare(iconCentre, st.fileIcon), textColour);
    // The same offset that layOutRow() subtracted from the label's room; change them together, or
    // the text no longer fits its row.
    const qreal x = box.left() + st.fileIcon + st.fileGap;
    label.text.paint(painter, QPointF(x, box.center().y() - label.height / 2),
                     state.errorText.isEmpty() ? textColour : theme.error.text);
    // Drawn in the same area that retryRect() reports for clicks.
    if (label.retryWidth > 0) {
        painter.setFont(m_retryFont);
        painter.setPen(textColour);
        painter.drawText(
            QRectF(box.right() - label.retryWidth, box.top(), label.retryWidth, box.height()),
            Qt::AlignCenter, kRetry);
    }
}

// The tinted background is already painted by paint(). Ring and icon share one size and centre, so
// the cell does not shift when a fetch starts.
void AttachmentsBlock::paintCell(QPainter &painter, const Tile &tile, const QRectF &box,
                                 const BubbleTheme &theme) const
{
    const TileStatus &state = status(tile.file);
    if (state.busy)
        paintRing(painter, box.center(), st.ringSize, theme.secondaryText);
    else
        paintLineIcon(painter, state.errorText.isEmpty() ? LineIcon::image : LineIcon::errorOutline,
                      centredSquare(box.center(), st.ringSize), theme.secondaryText);
}

} // namespace kiveta

#pragma once
// The files of a message laid out in the text width: one photo as wide as the text, two to four
// in a grid of squares (three: one wide above two), more in a column; files that are not
// pictures as a row of an icon, the name and the size.

#include "app/model/payload_kinds.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/markup/elided_text.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>

#include <memory>

class QPainter;

namespace kiveta {

class AttachmentsBlock
{
public:
    struct Tile
    {
        int file = 0; // index into the message's files
        QRectF rect{};
        bool image = false;
        bool compact = false; // a square of the grid
    };

    void set(const QList<AttachmentRecord> &files, const BubbleTheme &theme);
    // The block's size at the width W of the text column.
    QSizeF layOut(qreal width);
    void paint(QPainter &painter, QPointF topLeft, const BubbleTheme &theme) const;
    const QList<Tile> &tiles() const { return m_tiles; }
    // The tile under a point relative to the block, or -1.
    int fileAt(QPointF point) const;

private:
    struct FileLabel
    {
        ElidedText name;
        ElidedText size;
        qreal nameHeight = 0;
        qreal sizeHeight = 0;
    };
    void paintImage(QPainter &painter, const Tile &tile, const QRectF &box,
                    const BubbleTheme &theme) const;
    void paintFile(QPainter &painter, const Tile &tile, const QRectF &box,
                   const BubbleTheme &theme) const;
    qreal fileTileWidth(int file, qreal width);

    QList<AttachmentRecord> m_files;
    QList<QSize> m_imageSizes; // from the previews' headers, empty when there is none
    std::vector<std::unique_ptr<FileLabel>> m_labels;
    QList<Tile> m_tiles;
    QSizeF m_size;
    qreal m_width = -1;
    mutable QList<QPixmap> m_scaled; // per tile, at the painter's pixel ratio
};

// "830 Б", "12 КБ", "3,4 МБ".
QString fileSizeText(qint64 bytes);

} // namespace kiveta

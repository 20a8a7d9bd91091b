#pragma once
// The files of a message laid out in the text width: one photo as wide as the text, two to four
// in a grid of squares (three: one wide above two), more in a column. A photo shows its preview;
// a file without one is a row of an icon, its name and size (with "Ещё раз" after a failed
// fetch), or in the grid a tinted cell whose icon fetches it. A busy tile shows a turning ring;
// a fetched picture shows in full once decoded, with a button that saves it.

#include "app/model/payload_kinds.h"
#include "app/ui/chat/bubble/bubble_input.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/markup/elided_text.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>

#include <memory>
#include <vector>

class QPainter;

namespace kiveta {

class PictureCache;

class AttachmentsBlock
{
public:
    enum class Look { picture, row, cell };
    struct Tile
    {
        int file = 0; // index into the message's files
        QRectF rect{};
        Look look = Look::picture;
    };
    struct Hit
    {
        int file = -1;
        bool fetch = false; // fetch again rather than open
        bool save = false;  // save the fetched picture
    };

    void set(const QList<AttachmentRecord> &files, const QList<TileStatus> &statuses,
             const BubbleTheme &theme);
    // The block's size at the width W of the text column.
    QSizeF layOut(qreal width);
    // Fetched pictures come from the cache when it is given and has them decoded.
    void paint(QPainter &painter, QPointF topLeft, const QColor &textColour,
               const BubbleTheme &theme, PictureCache *pictures) const;
    const QList<Tile> &tiles() const { return m_tiles; }
    // Relative to the block; no file while the tile is busy.
    Hit hitAt(QPointF point) const;
    // The "Ещё раз" button of a row, relative to the block, or an empty rectangle.
    QRectF retryRect(int file) const;
    // The save button over a fetched picture, relative to the block, or an empty rectangle.
    QRectF saveRect(int file) const;
    bool busy() const;

private:
    struct Label
    {
        ElidedText text;
        qreal height = 0;
        qreal retryWidth = 0;
    };
    const TileStatus &status(int file) const;
    void paintPicture(QPainter &painter, int index, const QRectF &box, const BubbleTheme &theme,
                      PictureCache *pictures) const;
    void paintRow(QPainter &painter, const Tile &tile, const QRectF &box, const QColor &textColour,
                  const BubbleTheme &theme) const;
    void paintCell(QPainter &painter, const Tile &tile, const QRectF &box,
                   const BubbleTheme &theme) const;
    qreal layOutRow(int file, qreal width);

    QList<AttachmentRecord> m_files;
    QList<TileStatus> m_statuses;
    QList<QSize> m_previewSizes; // from the previews' or fetched files' headers, else empty
    std::vector<std::unique_ptr<Label>> m_labels;
    QFont m_retryFont;
    QList<Tile> m_tiles;
    QSizeF m_size;
    qreal m_width = -1;
    mutable QList<QPixmap> m_scaled;  // per tile, at the painter's pixel ratio
    mutable QList<bool> m_scaledFull; // the tile's pixmap is of the fetched picture
};

// "830 Б", "12 КБ", "3.4 МБ".
QString fileSizeText(qint64 bytes);

} // namespace kiveta

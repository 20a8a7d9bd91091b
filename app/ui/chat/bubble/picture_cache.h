#pragma once
// The full pictures of fetched attachments, decoded off the UI thread at the width a tile shows
// them and kept within a budget of decoded pixels; ready() tells the owner to paint again.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

namespace kiveta {

// The picture of the file scaled down to at most `width` pixels across as shown (its rotation
// applied); a null image when the file does not decode.
QImage decodePicture(const QString &file, int width);

class PictureCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kBudgetKiB = 32 * 1024;

    explicit PictureCache(QObject *parent = nullptr);

    // The picture ready for painting, or a null image while it is decoded (the first ask starts
    // the decoding) or when the file does not decode.
    QImage picture(const QString &file, int width);

signals:
    void ready();

private:
    QCache<QString, QImage> m_images;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace kiveta

#pragma once
// The band along the bottom of the image viewer when it shows more than one picture: a row of
// square thumbnails on the surface colour, the current one ringed and kept in the middle (a
// glide to it after a move, a jump when the pictures are set). A click or Enter on a thumbnail
// asks the viewer to show that picture.

#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QVariantAnimation>

class QAbstractButton;
class QHBoxLayout;

namespace kiveta {

class ImageViewerThumbnailStrip : public QScrollArea
{
    Q_OBJECT
public:
    explicit ImageViewerThumbnailStrip(QWidget *parent = nullptr);

    // The band's height: the thumbnail row with its padding above and below.
    static int bandHeight();

    void setPictures(const QList<QImage> &pictures);
    void setCurrentIndex(int index, bool animated = true);
    int currentIndex() const { return m_current; }
    int count() const { return int(m_thumbnails.size()); }

signals:
    void pictureChosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int centredOffset() const;

    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<QAbstractButton *> m_thumbnails;
    QVariantAnimation m_glide;
    int m_current = -1;
};

} // namespace kiveta

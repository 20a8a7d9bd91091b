#pragma once
// A photo in a message: as wide as given and at most 4/3 of that high, a taller photo cut at the
// bottom (scaled to cover, aligned to its top centre), with rounded corners.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace kiveta {

// The box a photo of the size is shown in at the width.
QSizeF photoPreviewSize(const QSize &image, double width);
// The part of the photo, in its pixels, that fills that box.
QRectF photoPreviewSource(const QSize &image, double width);

class PhotoPreviewBox : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoPreviewBox(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setPreviewWidth(int width);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    int m_width = 0;
    // The photo scaled once for the box at the device's pixels, not on every paint.
    mutable QImage m_scaled;
};

} // namespace kiveta

#pragma once
// The image viewer's background and the frame around its pages: on the theme's surface, the
// pages 16 in from every side while framed (more at the bottom, where the thumbnail strip goes),
// edge to edge otherwise.

#include <QWidget>

namespace kiveta {

class ImageViewerFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ImageViewerFrame(QWidget *pages, QWidget *parent = nullptr);

    // Where the pages go in a frame of the given rectangle.
    static QRect pageRect(const QRect &frame, bool framed, int bottomInset);

    void setFramed(bool framed);
    void setBottomInset(int inset);
    QWidget *pages() const { return m_pages; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_pages;
    bool m_framed = false;
    int m_bottomInset = 0;
};

} // namespace kiveta

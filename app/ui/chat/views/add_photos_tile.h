#pragma once
// The last square of the composer's photo strip: "+" and how many more photos fit. A click runs
// the caller's action; without one the tile looks the same and does nothing.

#include <QAbstractButton>

#include <functional>

namespace kiveta {

class AddPhotosTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AddPhotosTile(QWidget *parent = nullptr);

    void setContent(int remaining, std::function<void()> tap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_tap;
};

} // namespace kiveta

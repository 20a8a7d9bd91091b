#pragma once
// The desktop page frame: from 752 logical pixels of width the page sits in a card at most
// 720 wide with margins of 16; narrower windows give the page the whole area.

#include <QPointer>
#include <QWidget>

namespace kiveta {

class ResponsivePageFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ResponsivePageFrame(QWidget *page, QWidget *parent = nullptr);
    QWidget *page() const { return m_page; }
    bool framed() const;
    QRect pageRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_page;
};

} // namespace kiveta

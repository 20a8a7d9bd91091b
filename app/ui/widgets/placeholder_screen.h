#pragma once
// A calm page that says what is not built yet, used where a screen of its own is still missing:
// a heading and a text in a centred column. Focused, it shows a frame.

#include <QWidget>

namespace kiveta {

class PlaceholderScreen : public QWidget
{
    Q_OBJECT
public:
    PlaceholderScreen(const QString &heading, const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace kiveta

#pragma once
// Short notices at the bottom of the window. A notice asked for by a screen that has gone (or
// was never shown) is dropped.

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kiveta {

class SnackBar : public QWidget
{
    Q_OBJECT
public:
    // The bar of the window, if one is showing.
    static SnackBar *of(QWidget *window);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void showSnackText(QWidget *screen, const QString &text);
    explicit SnackBar(QWidget *window);
    void show(const QString &text);
    void place();

    QString m_text;
    QTimer m_timer;
};

// Shows the text for 4 seconds over the screen's window, replacing a notice already shown.
void showSnackText(QWidget *screen, const QString &text);

} // namespace kiveta

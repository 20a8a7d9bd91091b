#pragma once
// The search field above the chat list: a search icon, a one-line field with the hint "Поиск"
// and, while it holds text, a clear button. Escape inside the field clears it and leaves it.

#include <QWidget>

class QLineEdit;

namespace kiveta {

class IconButton;

class HomeSearchField : public QWidget
{
    Q_OBJECT
public:
    explicit HomeSearchField(QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *edit() const { return m_edit; }
    IconButton *clearButton() const { return m_clear; }
    // Empties the field; a change is reported as any other.
    void clear();
    QSize sizeHint() const override;

signals:
    void textChanged(const QString &text);
    // Escape cleared the field and took the focus away from it.
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect boxRect() const;
    void place();

    QLineEdit *m_edit;
    IconButton *m_clear;
};

} // namespace kiveta

#pragma once
// A band above the chat list that tells of the session: a neutral notice, or a warning in the
// theme's warning colours. It may have a close button ("Понятно") and may itself be a button.

#include <QWidget>

class QLabel;

namespace kiveta {

class IconButton;

class ChatListNotice : public QWidget
{
    Q_OBJECT
public:
    ChatListNotice(const QString &text, bool warning, bool closable, bool tappable,
                   QWidget *parent = nullptr);

    QString text() const;
    bool warning() const { return m_warning; }
    IconButton *closeButton() const { return m_close; }

signals:
    void closeClicked();
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    bool m_warning;
    bool m_tappable;
    QLabel *m_label;
    IconButton *m_close = nullptr;
};

} // namespace kiveta

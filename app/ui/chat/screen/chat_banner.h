#pragma once
// A full-width strip of the chat screen with an optional line icon, a wrapped text and an
// optional text button: the failure text above the messages, and below them the closed-chat and
// closed-topic banners and the hint of the topic the next message goes to.

#include "app/ui/widgets/line_icon.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace kiveta {

class TextButton;

class ChatBanner : public QWidget
{
    Q_OBJECT
public:
    enum class Look {
        error,   // error-container colours
        warning, // the error colour on a faint wash of it
        neutral, // the surface colours
    };

    explicit ChatBanner(Look look, QWidget *parent = nullptr);

    void setLook(Look look);
    void setIcon(std::optional<LineIcon> icon);
    void setText(const QString &text);
    QString text() const;
    // A button at the end; an empty text removes it.
    void setAction(const QString &text);

signals:
    void actionClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyLook();

    Look m_look;
    std::optional<LineIcon> m_icon;
    QLabel *m_text;
    TextButton *m_action = nullptr;
};

} // namespace kiveta

#pragma once
// The bar above the composer that says what the next send does to another message: the reply
// bar (the replied message's author, a thumbnail of its first picture and its preview) or the
// edit bar (a pencil, "Изменение сообщения" and the edited message's preview), with a button
// that drops the reply or the edit.

#include "app/ui/chat/markup/elided_text.h"

#include <QImage>
#include <QWidget>

namespace kiveta {

class IconButton;

struct ContextBarContent
{
    bool editing = false;
    QString author{}; // the reply's author; unused while editing
    QString preview{};
    // The replied message's first picture, or a null image.
    QImage thumbnail{};
    // A picture stands for a message without text, so no text line is shown under it.
    bool showPreview = true;
};

class ComposerContextBar : public QWidget
{
    Q_OBJECT
public:
    explicit ComposerContextBar(QWidget *parent = nullptr);

    void setContent(const ContextBarContent &content);
    const ContextBarContent &content() const { return m_content; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // "Не отвечать" or "Не изменять".
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal textLeft() const;
    qreal textWidth(int width) const;
    QFont titleFont() const;

    ContextBarContent m_content;
    IconButton *m_close;
    mutable ElidedText m_preview;
};

} // namespace kiveta

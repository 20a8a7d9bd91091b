#pragma once
// The bar of the pinned message above the message list: a rounded strip with a pin, the author
// and the message's preview on one line, and a cross that unpins it when the caller allows.
// A click anywhere else on the strip runs the tap action.

#include "app/ui/chat/markup/elided_text.h"

#include <QAbstractButton>

#include <functional>

namespace kiveta {

class IconButton;

struct PinnedBarContent
{
    QString preview{};
    // Put before a colon: the author's name, or "Вы" for an own message.
    QString author{};
    std::function<void()> tap{};
    // None: the bar has no unpin button.
    std::function<void()> unpin{};
};

class PinnedBar : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PinnedBar(QWidget *parent = nullptr);

    void setContent(PinnedBarContent content);
    // Null while the content has no unpin action.
    IconButton *unpinButton() const;
    // The line as shown: author, colon and preview, shortened to the width.
    QRectF textRect() const;
    bool textElided() const { return m_text.isElided(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QRect strip() const;
    void relayOut();

    PinnedBarContent m_content;
    IconButton *m_unpin;
    ElidedText m_text;
};

} // namespace kiveta

#pragma once
// The frame of the chat feed on wide desktop windows: the whole width, or a column 800 wide in
// the centre or on the left with a line along its open edges.

#include "app/core/app_enums.h"

#include <QPointer>
#include <QWidget>

namespace kiveta {

class FeedLayoutFrame : public QWidget
{
    Q_OBJECT
public:
    FeedLayoutFrame(FeedLayout layout, QWidget *feed, QWidget *parent = nullptr);

    void setLayout(FeedLayout layout);
    // Whether the window is wide enough for a column.
    bool wide() const;
    QRect feedRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    FeedLayout m_layout;
    QPointer<QWidget> m_feed;
};

} // namespace kiveta

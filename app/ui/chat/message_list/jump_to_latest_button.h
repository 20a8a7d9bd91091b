#pragma once

#include <QAbstractButton>

namespace kiveta {

// The round button over the message list that goes down to the latest row, with the number of
// unread rows in a badge at its top right corner when there are any.
class JumpToLatestButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit JumpToLatestButton(QWidget *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);

    QSize sizeHint() const override;
    // The circle's rectangle inside the widget; the rest leaves room for the badge.
    QRect circleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count{};
};

} // namespace kiveta

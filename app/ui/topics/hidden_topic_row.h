#pragma once
// One row of the hidden topics sheet: a circle with the topic's emoji or "#", its title over at
// most two lines and the "Вернуть" button. Clicking the row or the button, or Enter on the row,
// asks to restore the topic.

#include "app/model/topic_record.h"

#include <QAbstractButton>

namespace kiveta {

class TextButton;

class HiddenTopicRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HiddenTopicRow(TopicRecord topic, QWidget *parent = nullptr);

    const TopicRecord &topic() const { return m_topic; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void restoreRequested(const TopicRecord &topic);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qreal titleWidth(int width) const;
    QFont titleFont() const;

    TopicRecord m_topic;
    TextButton *m_restore;
};

} // namespace kiveta

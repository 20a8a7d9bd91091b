#pragma once
// The sheet of hidden topics: "Убранные топики", what restoring does, and a row per hidden topic
// with its emoji or "#", its title and "Вернуть". The row and its button both ask to restore the
// topic; what restoring does is the chat screen's. The sheet is at most 0.6 of the screen high,
// its rows scrolling beyond that.

#include "app/model/topic_record.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace kiveta {

class HiddenTopicsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit HiddenTopicsSheet(const QList<TopicRecord> &hidden, QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void restoreRequested(const TopicRecord &topic);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowsHeight(int width) const;

    QScrollArea *m_scroll;
    QLabel *m_header;
    QLabel *m_subtitle;
    QWidget *m_rows;
};

} // namespace kiveta

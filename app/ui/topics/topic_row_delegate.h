#pragma once
// Paints the topic list's rows: "Все сообщения" with its round agenda icon and chevron over a
// divider; a topic as its round "#" or emoji, the title with a lock when closed, the author and
// preview line, and the time over the unread badge; the closed topics' header with its arrow.
// Rows take the height their two-line title and subtitle need at the list's width.

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace kiveta {

class TopicListModel;
struct TopicListItem;

class TopicRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TopicRowDelegate(const TopicListModel *model, QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Layout;
    Layout layOut(const TopicListItem &item, const QFont &base, int width) const;
    void paintGroup(QPainter &painter, const QStyleOptionViewItem &option, const QRect &rect,
                    const TopicListItem &item) const;

    const TopicListModel *m_model;
    QAbstractItemView *m_view;
};

} // namespace kiveta

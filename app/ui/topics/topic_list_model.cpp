/*
 * Builds the row list anew from the stored input on each change, then brings the shown rows to it
 * in small steps. setInput and toggleClosed store their part and call rebuild, which makes topic
 * rows through topicItem and compares keys with the old rows. Views hear of the difference through
 * row signals, so a row's key must not change while it means the same thing.
 */
#include "app/ui/topics/topic_list_model.h"

#include "app/ui/topics/topic_time_text.h"

namespace kiveta {

namespace {

TopicListItem topicItem(const TopicWithCounts &row, const TopicListInput &input,
                        const QDateTime &now)
{
    TopicListItem item;
    item.key = QStringLiteral("topic-") + row.topic.id;
    item.topic = row.topic;
    const bool general = row.topic.id.isEmpty();
    // The general topic, whose id is empty, shows "#" even if its record holds an emoji.
    item.icon = !general && row.topic.emoji && !row.topic.emoji->isEmpty() ? *row.topic.emoji
                                                                           : QStringLiteral("#");
    item.title = general ? generalTopic().title : row.topic.title;
    const auto last = input.lastMessages.constFind(row.topic.id);
    if (last == input.lastMessages.cend()) {
        item.subtitle = QStringLiteral("Пока пусто");
    } else {
        // Both functions are optional; calling an empty std::function would throw.
        const QString author = input.authorLabel ? input.authorLabel(*last) : QString();
        const QString preview = input.previewText ? input.previewText(*last) : QString();
        item.subtitle = author.isEmpty() ? preview : author + QStringLiteral(": ") + preview;
        item.time = topicTimeText(QDateTime::fromMSecsSinceEpoch(toMillis(last->time)), now);
    }
    // A negative count becomes 0, which reads as nothing unread.
    item.unread = input.showUnread ? std::max(row.unread, 0) : 0;
    return item;
}

} // namespace

QString TopicListItem::accessibleText() const
{
    switch (kind) {
    case Kind::all:
        return title + QStringLiteral(". ") + subtitle;
    case Kind::closedGroup:
        return title + (groupOpen ? QStringLiteral(", развёрнуто") : QStringLiteral(", свёрнуто"));
    case Kind::topic:
        break;
    }
    QString text = title;
    if (topic.closed)
        text += QStringLiteral(", закрыт");
    text += QStringLiteral(". ") + subtitle;
    // Without a last message there is no time, and its separator is left out too: "Книги. Пока
    // пусто".
    if (!time.isEmpty())
        text += QStringLiteral(". ") + time;
    if (unread > 0)
        text += QStringLiteral(". Непрочитанных: ") + QString::number(unread);
    return text;
}

TopicListModel::TopicListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Gives the "all" row before any input has come.
    rebuild();
}

void TopicListModel::setInput(TopicListInput input, const QDateTime &now)
{
    m_input = std::move(input);
    // Kept because toggleClosed rebuilds without a new time.
    m_now = now;
    rebuild();
}

void TopicListModel::toggleClosed()
{
    m_closedOpen = !m_closedOpen;
    rebuild();
}

int TopicListModel::rowOfKey(const QString &key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].key == key)
            return i;
    return -1;
}

void TopicListModel::rebuild()
{
    QList<TopicListItem> items;
    TopicListItem all;
    all.kind = TopicListItem::Kind::all;
    all.key = QStringLiteral("all");
    all.title = QStringLiteral("Все сообщения");
    all.subtitle = QStringLiteral("Весь чат одной лентой");
    items.append(all);
    // Closed topics are gathered apart, so they follow the header in input order, wherever they
    // stood among the open ones.
    QList<TopicListItem> closed;
    for (const TopicWithCounts &row : std::as_const(m_input.rows)) {
        TopicListItem item = topicItem(row, m_input, m_now);
        if (row.topic.closed) {
            item.inGroup = true;
            closed.append(item);
        } else {
            items.append(item);
        }
    }
    if (!closed.isEmpty()) {
        TopicListItem group;
        group.kind = TopicListItem::Kind::closedGroup;
        group.key = QStringLiteral("closed");
        group.title =
            QStringLiteral("Закрытые (") + QString::number(closed.size()) + QStringLiteral(")");
        group.groupOpen = m_closedOpen;
        items.append(group);
        if (m_closedOpen)
            items.append(closed);
    }

    // Rows up to the first that differs in key are changed in place; the rest are removed and
    // inserted again.
    qsizetype same = 0;
    // With keys all, topic-, topic-a, topic-e, swapping the last two stops this at 2: rows 2 and 3
    // are removed and inserted. Unfolding two closed topics below a header at row 4 keeps rows 0
    // to 4 and inserts 5 and 6.
    while (same < items.size() && same < m_items.size() && items[same].key == m_items[same].key)
        ++same;
    for (qsizetype i = 0; i < same; ++i) {
        if (items[i] == m_items[i])
            continue;
        // The item is replaced first, since a view may read it during the signal.
        m_items[i] = items[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
    if (same < m_items.size()) {
        // The last row is inclusive, hence the minus one; the list may change only between the
        // begin and end calls.
        beginRemoveRows(QModelIndex(), int(same), int(m_items.size()) - 1);
        m_items.resize(same);
        endRemoveRows();
    }
    if (same < items.size()) {
        beginInsertRows(QModelIndex(), int(same), int(items.size()) - 1);
        m_items.append(items.mid(same));
        endInsertRows();
    }
}

int TopicListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TopicListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index or a row past the end before it is used on the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TopicListItem &item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::AccessibleTextRole:
        return item.accessibleText();
    case KeyRole:
        return item.key;
    default:
        return {};
    }
}

} // namespace kiveta
